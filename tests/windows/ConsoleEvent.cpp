// Sends a console event to every running orvalis-render.exe as Windows itself does: a thread
// started in the process at kernelbase's CtrlRoutine, which calls the process's handlers. Wine's
// console sends Ctrl-C alone; a close, a log-off or a shut-down it cannot send.
//   orvalis_console_event EVENT   (1 Ctrl-Break, 2 close, 5 log-off, 6 shut-down)
// Waits for each process to end and exits with the last one's exit code, or 1 when none ran.

#ifndef WIN32_LEAN_AND_MEAN
 #define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace
{
/** Where a module of this process is loaded in another one, or null. */
HMODULE moduleIn (HANDLE process, const wchar_t* name)
{
    HMODULE modules[1024];
    DWORD bytes = 0;
    if (! EnumProcessModulesEx (process, modules, sizeof modules, &bytes, LIST_MODULES_ALL))
        return nullptr;
    for (DWORD i = 0; i < bytes / sizeof (HMODULE); ++i)
    {
        wchar_t base[MAX_PATH];
        if (GetModuleBaseNameW (process, modules[i], base, MAX_PATH) != 0 && _wcsicmp (base, name) == 0)
            return modules[i];
    }
    return nullptr;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: orvalis_console_event EVENT\n");
        return 2;
    }
    const auto event = (DWORD) std::atoi (argv[1]);
    auto* here = GetModuleHandleW (L"kernelbase.dll");
    const auto routine = reinterpret_cast<const char*> (GetProcAddress (here, "CtrlRoutine"));
    if (routine == nullptr)
    {
        std::fprintf (stderr, "no CtrlRoutine in kernelbase\n");
        return 2;
    }

    auto* snapshot = CreateToolhelp32Snapshot (TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry {};
    entry.dwSize = sizeof entry;
    int exitCode = 1;
    for (bool more = Process32FirstW (snapshot, &entry) != 0; more; more = Process32NextW (snapshot, &entry) != 0)
    {
        if (_wcsicmp (entry.szExeFile, L"orvalis-render.exe") != 0)
            continue;
        auto* process = OpenProcess (PROCESS_ALL_ACCESS, FALSE, entry.th32ProcessID);
        auto* there = process != nullptr ? moduleIn (process, L"kernelbase.dll") : nullptr;
        if (there == nullptr)
        {
            std::fprintf (stderr, "cannot reach process %lu\n", entry.th32ProcessID);
            return 2;
        }
        const auto start = reinterpret_cast<LPTHREAD_START_ROUTINE> (reinterpret_cast<const char*> (there) +
                                                                     (routine - reinterpret_cast<const char*> (here)));
        auto* thread =
            CreateRemoteThread (process, nullptr, 0, start, reinterpret_cast<void*> ((ULONG_PTR) event), 0, nullptr);
        if (thread == nullptr)
        {
            std::fprintf (stderr, "cannot start a thread in process %lu\n", entry.th32ProcessID);
            return 2;
        }
        CloseHandle (thread);
        if (WaitForSingleObject (process, 60000) != WAIT_OBJECT_0)
        {
            std::fprintf (stderr, "process %lu did not end\n", entry.th32ProcessID);
            return 2;
        }
        DWORD code = 0;
        GetExitCodeProcess (process, &code);
        exitCode = (int) code;
        CloseHandle (process);
    }
    CloseHandle (snapshot);
    return exitCode;
}
