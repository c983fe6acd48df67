// A small UI Automation client, as a screen reader is one: it finds a top-level window by its
// title and prints every element under it, one a line: depth, control type, name and value.
// Exit code 0 when it walked the tree, 2 when UI Automation would not serve it (the line on
// standard error says which call failed), 1 for bad arguments or no such window.
//   orvalis_uia_client TITLE

#include <windows.h>

#include <initguid.h> // this program defines the interface IDs it uses
#include <ole2.h>
#include <uiautomation.h>

#include <cstdio>
#include <string>

namespace
{
template <typename Interface>
struct Releaser
{
    Interface* p = nullptr;
    ~Releaser()
    {
        if (p != nullptr)
            p->Release();
    }
};

std::string utf8 (BSTR text)
{
    if (text == nullptr)
        return {};
    const auto length = WideCharToMultiByte (CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out ((size_t) (length > 0 ? length - 1 : 0), '\0');
    if (length > 1)
        WideCharToMultiByte (CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
    SysFreeString (text);
    return out;
}

int failed (const char* call, HRESULT hr)
{
    std::fprintf (stderr, "orvalis_uia_client: %s failed with 0x%08lx\n", call, (unsigned long) hr);
    return 2;
}

int walk (IUIAutomationTreeWalker& walker, IUIAutomationElement& element, int depth)
{
    CONTROLTYPEID type = 0;
    BSTR name = nullptr;
    element.get_CurrentControlType (&type);
    element.get_CurrentName (&name);

    std::string value;
    Releaser<IUIAutomationValuePattern> pattern;
    if (SUCCEEDED (element.GetCurrentPatternAs (UIA_ValuePatternId, IID_IUIAutomationValuePattern,
                                                reinterpret_cast<void**> (&pattern.p))) &&
        pattern.p != nullptr)
    {
        BSTR text = nullptr;
        if (SUCCEEDED (pattern.p->get_CurrentValue (&text)))
            value = utf8 (text);
    }
    std::printf ("%d\t%d\t%s\t%s\n", depth, (int) type, utf8 (name).c_str(), value.c_str());

    Releaser<IUIAutomationElement> child;
    auto hr = walker.GetFirstChildElement (&element, &child.p);
    if (FAILED (hr))
        return failed ("IUIAutomationTreeWalker::GetFirstChildElement", hr);
    while (child.p != nullptr)
    {
        if (const auto result = walk (walker, *child.p, depth + 1); result != 0)
            return result;
        Releaser<IUIAutomationElement> next;
        hr = walker.GetNextSiblingElement (child.p, &next.p);
        if (FAILED (hr))
            return failed ("IUIAutomationTreeWalker::GetNextSiblingElement", hr);
        std::swap (child.p, next.p);
    }
    return 0;
}
} // namespace

int wmain (int argc, wchar_t** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: orvalis_uia_client TITLE\n");
        return 1;
    }

    const auto window = FindWindowW (nullptr, argv[1]);
    if (window == nullptr)
    {
        std::fprintf (stderr, "orvalis_uia_client: no window with that title\n");
        return 1;
    }

    if (const auto hr = CoInitializeEx (nullptr, COINIT_MULTITHREADED); FAILED (hr))
        return failed ("CoInitializeEx", hr);

    int result = 0;
    {
        Releaser<IUIAutomation> automation;
        Releaser<IUIAutomationElement> root;
        Releaser<IUIAutomationTreeWalker> walker;
        if (const auto hr = CoCreateInstance (CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER, IID_IUIAutomation,
                                              reinterpret_cast<void**> (&automation.p));
            FAILED (hr))
            result = failed ("CoCreateInstance (CUIAutomation)", hr);
        else if (const auto hr2 = automation.p->ElementFromHandle (window, &root.p); FAILED (hr2) || root.p == nullptr)
            result = failed ("IUIAutomation::ElementFromHandle", FAILED (hr2) ? hr2 : E_POINTER);
        else if (const auto hr3 = automation.p->get_RawViewWalker (&walker.p); FAILED (hr3) || walker.p == nullptr)
            result = failed ("IUIAutomation::get_RawViewWalker", FAILED (hr3) ? hr3 : E_POINTER);
        else
            result = walk (*walker.p, *root.p, 0);
    }
    CoUninitialize();
    return result;
}
