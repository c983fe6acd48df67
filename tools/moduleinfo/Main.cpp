// orvalis-moduleinfo BUNDLE OUTPUT: loads the VST3 module inside BUNDLE as a host does and writes
// what its factory says into OUTPUT as moduleinfo.json, the file hosts read to scan a bundle
// without loading it. Read from the built module, the file cannot disagree with it.

#include "StandardStreams.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#if defined(_WIN32)
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

using namespace Steinberg;

namespace
{
// Compared as a whole with the category a class reports; moduleInfoJson takes the module's version
// from a class that matches.
constexpr auto kAudioModuleClass = "Audio Module Class";
// One class of this category makes readClasses throw, so main writes no file for that module.
constexpr auto kCompatibilityClass = "Plugin Compatibility Class";

// One class in a single shape, whichever of the three factory interfaces described it. readClasses
// fills it by position in two of its branches, so the order of members here must match the order
// of values there: two strings swapped would still compile and land under the wrong keys.
struct ClassInfo
{
    std::string cid, category, name, vendor, version, sdkVersion;
    std::vector<std::string> subCategories;
    // Stays 0 when only the plain getClassInfo answered, as that form carries no flags.
    uint32 flags = 0;
    int32 cardinality = 0;
};

// Copies of the factory's texts, usable after the factory is released. describeBundle fills it by
// position too; flags keeps the raw bits, which moduleInfoJson tests one by one.
struct FactoryInfo
{
    std::string vendor, url, email;
    int32 flags = 0;
};

// The text of a fixed-size field, which need not end in a zero when it is full.
std::string fromAscii (const char8* text, size_t size) { return std::string (text, strnlen (text, size)); }

// Turns UTF-16 into UTF-8, up to the first zero or to size. That size counts 16-bit units, so
// callers pass the SDK's constants: sizeof would give twice the number and read past the field.
std::string fromUtf16 (const char16* text, size_t size)
{
    std::string out;
    for (size_t i = 0; i < size && text[i] != 0; ++i)
    {
        uint32_t c = static_cast<uint16_t> (text[i]);
        // The last unit has no follower, so 0 stands in for it: that fails the test for a low
        // surrogate, and nothing beyond the field is read.
        const auto next = i + 1 < size ? static_cast<uint16_t> (text[i + 1]) : 0u;
        if (c >= 0xd800 && c < 0xdc00 && next >= 0xdc00 && next < 0xe000)
        {
            // Each half of the pair carries ten bits. For d83d de00 this is 0x10000 + (0x3d << 10)
            // + 0x200 = 0x1f600; the step after it skips the half already used.
            c = 0x10000 + ((c - 0xd800) << 10) + (next - 0xdc00);
            ++i;
        }
        // The size of the code point picks one to four bytes. 0xe9 takes two: 0xc0 | 3 = 0xc3,
        // then 0x80 | 0x29 = 0xa9.
        if (c < 0x80)
            out += static_cast<char> (c);
        else if (c < 0x800)
            out += { static_cast<char> (0xc0 | (c >> 6)), static_cast<char> (0x80 | (c & 0x3f)) };
        else if (c < 0x10000)
            out += { static_cast<char> (0xe0 | (c >> 12)), static_cast<char> (0x80 | ((c >> 6) & 0x3f)),
                     static_cast<char> (0x80 | (c & 0x3f)) };
        else
            out += { static_cast<char> (0xf0 | (c >> 18)), static_cast<char> (0x80 | ((c >> 12) & 0x3f)),
                     static_cast<char> (0x80 | ((c >> 6) & 0x3f)), static_cast<char> (0x80 | (c & 0x3f)) };
    }
    return out;
}

// A class ID as hosts write it: the four 32-bit words it was declared with. Windows lays the bytes
// out as a COM GUID, so the same ID reads the same on every system.
std::string cidText (const TUID cid)
{
#if COM_COMPATIBLE
    // Here the first word is stored low byte first, and the second as two 16-bit halves, each low
    // byte first. A first word of 0x12345678 lies as 78 56 34 12, and reading bytes 3, 2, 1, 0
    // gives 12345678 again. The last eight bytes are already in order.
    constexpr int order[16] = { 3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15 };
#else
    constexpr int order[16] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 };
#endif
    std::string text;
    for (const int index : order)
    {
        // Two digits and the ending zero. Without the cast to uint8 a negative char such as 0xAB
        // would widen to FFFFFFAB, of which only "FF" would fit.
        char digits[3];
        std::snprintf (digits, sizeof (digits), "%02X", static_cast<unsigned> (static_cast<uint8> (cid[index])));
        text += digits;
    }
    return text;
}

// "Fx|Delay" gives "Fx" and "Delay". An empty text gives no parts at all, and moduleInfoJson then
// leaves the key out.
std::vector<std::string> splitCategories (const std::string& text)
{
    std::vector<std::string> parts;
    std::istringstream stream (text);
    for (std::string part; std::getline (stream, part, '|');)
        parts.push_back (part);
    return parts;
}

// Gives back the reference that queryInterface took. unique_ptr calls its deleter only for a
// pointer that is not null, so an interface the factory lacks needs no case of its own.
struct Releaser
{
    void operator() (FUnknown* object) const { object->release(); }
};

// As hosts read them: the widest form the factory offers, the factory's vendor where a class has none.
std::vector<ClassInfo> readClasses (IPluginFactory& factory, const FactoryInfo& factoryInfo)
{
    // The result code is not looked at: a null pointer is what tells the code below that the
    // factory has no such interface.
    const auto wider = [&factory] (const TUID iid) {
        FUnknown* found = nullptr;
        factory.queryInterface (iid, reinterpret_cast<void**> (&found));
        return std::unique_ptr<FUnknown, Releaser> (found);
    };
    const auto held2 = wider (IPluginFactory2_iid);
    const auto held3 = wider (IPluginFactory3_iid);
    // Plain views of what held2 and held3 own, valid until this function returns. Each pointer was
    // asked for by the ID of the very interface it is cast to.
    auto* factory2 = static_cast<IPluginFactory2*> (held2.get());
    auto* factory3 = static_cast<IPluginFactory3*> (held3.get());

    std::vector<ClassInfo> classes;
    for (int32 index = 0; index < factory.countClasses(); ++index)
    {
        ClassInfo info;
        PClassInfoW wide {};
        PClassInfo2 narrow {};
        PClassInfo plain {};
        // Chosen afresh for each class: if a wider interface exists but fails for this index, the
        // next narrower one is tried, and only when all three fail does the run end.
        if (factory3 != nullptr && factory3->getClassInfoUnicode (index, &wide) == kResultOk)
        {
            info = { cidText (wide.cid),
                     fromAscii (wide.category, sizeof (wide.category)),
                     fromUtf16 (wide.name, PClassInfo::kNameSize),
                     fromUtf16 (wide.vendor, PClassInfo2::kVendorSize),
                     fromUtf16 (wide.version, PClassInfo2::kVersionSize),
                     fromUtf16 (wide.sdkVersion, PClassInfo2::kVersionSize),
                     splitCategories (fromAscii (wide.subCategories, sizeof (wide.subCategories))),
                     wide.classFlags,
                     wide.cardinality };
        }
        else if (factory2 != nullptr && factory2->getClassInfo2 (index, &narrow) == kResultOk)
        {
            info = { cidText (narrow.cid),
                     fromAscii (narrow.category, sizeof (narrow.category)),
                     fromAscii (narrow.name, sizeof (narrow.name)),
                     fromAscii (narrow.vendor, sizeof (narrow.vendor)),
                     fromAscii (narrow.version, sizeof (narrow.version)),
                     fromAscii (narrow.sdkVersion, sizeof (narrow.sdkVersion)),
                     splitCategories (fromAscii (narrow.subCategories, sizeof (narrow.subCategories))),
                     narrow.classFlags,
                     narrow.cardinality };
        }
        else if (factory.getClassInfo (index, &plain) == kResultOk)
        {
            // This form has no version, SDK version, subcategories or flags, so those keep their
            // defaults.
            info.cid = cidText (plain.cid);
            info.category = fromAscii (plain.category, sizeof (plain.category));
            info.name = fromAscii (plain.name, sizeof (plain.name));
            info.cardinality = plain.cardinality;
        }
        else
            throw std::runtime_error ("the factory does not describe its class " + std::to_string (index));
        // Applies to all three forms, since the wider ones may leave the vendor empty too.
        if (info.vendor.empty())
            info.vendor = factoryInfo.vendor;
        // Its list of replaced classes comes from an instance of it, which this tool does not make.
        if (info.category == kCompatibilityClass)
            throw std::runtime_error ("the module declares replaced classes, which this tool cannot list");
        classes.push_back (std::move (info));
    }
    return classes;
}

// Makes a JSON string, quotes included. The bytes of a multi-byte UTF-8 character are 0x80 or
// above, so they pass through unchanged; the unsigned cast below keeps them from being taken for
// control characters.
std::string quoted (const std::string& text)
{
    std::string out = "\"";
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
            out += { '\\', c };
        else if (static_cast<unsigned char> (c) < 0x20)
        {
            char escape[8];
            std::snprintf (escape, sizeof (escape), "\\u%04x", static_cast<unsigned> (c));
            out += escape;
        }
        else
            out += c;
    }
    return out + "\"";
}

// The SDK's own layout and order of keys, as strict JSON (the SDK's writer leaves a comma after
// every last member, which only its JSON5 reader accepts).
std::string moduleInfoJson (const std::string& name, const FactoryInfo& factory, const std::vector<ClassInfo>& classes)
{
    // The module's version is its audio class's: the file has no other source for it.
    std::string version;
    // The first audio class with a version wins, and one with an empty version is passed over. If
    // there is none, the key is still written, with an empty string.
    for (const auto& c : classes)
        if (c.category == kAudioModuleClass && version.empty())
            version = c.version;
    // Gives the bare JSON words, which must not go through quoted or they would become strings.
    const auto flag = [&] (int32 bit) { return (factory.flags & bit) != 0 ? "true" : "false"; };
    std::ostringstream out;
    out << "{\n"
        << "  \"Name\": " << quoted (name) << ",\n"
        << "  \"Version\": " << quoted (version) << ",\n"
        << "  \"Factory Info\": {\n"
        << "    \"Vendor\": " << quoted (factory.vendor) << ",\n"
        << "    \"URL\": " << quoted (factory.url) << ",\n"
        << "    \"E-Mail\": " << quoted (factory.email) << ",\n"
        << "    \"Flags\": {\n"
        << "      \"Unicode\": " << flag (PFactoryInfo::kUnicode) << ",\n"
        << "      \"Classes Discardable\": " << flag (PFactoryInfo::kClassesDiscardable) << ",\n"
        << "      \"Component Non Discardable\": " << flag (PFactoryInfo::kComponentNonDiscardable) << "\n"
        << "    }\n"
        << "  },\n"
        << "  \"Classes\": [";
    // The comma goes before every class but the first, so none follows the last, however many
    // there are. The subcategories below are joined the same way.
    for (size_t i = 0; i < classes.size(); ++i)
    {
        const auto& c = classes[i];
        out << (i == 0 ? "\n" : ",\n") << "    {\n"
            << "      \"CID\": " << quoted (c.cid) << ",\n"
            << "      \"Category\": " << quoted (c.category) << ",\n"
            << "      \"Name\": " << quoted (c.name) << ",\n"
            << "      \"Vendor\": " << quoted (c.vendor) << ",\n"
            << "      \"Version\": " << quoted (c.version) << ",\n"
            << "      \"SDKVersion\": " << quoted (c.sdkVersion) << ",\n";
        if (! c.subCategories.empty())
        {
            out << "      \"Sub Categories\": [";
            for (size_t s = 0; s < c.subCategories.size(); ++s)
                out << (s == 0 ? "\n" : ",\n") << "        " << quoted (c.subCategories[s]);
            out << "\n      ],\n";
        }
        // The list of snapshots can be empty for every class because describeBundle refuses a
        // bundle with a Snapshots folder.
        out << "      \"Class Flags\": " << c.flags << ",\n"
            << "      \"Cardinality\": " << c.cardinality << ",\n"
            << "      \"Snapshots\": []\n"
            << "    }";
    }
    // With no classes the bracket closes at once, giving an empty array on one line.
    out << (classes.empty() ? "]\n" : "\n  ]\n") << "}\n";
    return out.str();
}

using GetFactory = IPluginFactory*(PLUGIN_API*) ();

// The module a host loads from the bundle, and the entry and exit calls it makes around it.
class LoadedModule
{
public:
    // Ends with the module loaded and its entry call passed, or throws. After a throw the
    // destructor does not run, so the exit call is made only for a module whose entry did not
    // fail.
    explicit LoadedModule (const std::string& bundle)
    {
#if defined(_WIN32)
        const auto path = bundle + "\\Contents\\x86_64-win\\" + stem (bundle) + ".vst3";
        handle = LoadLibraryA (path.c_str());
        if (handle == nullptr)
            throw std::runtime_error ("cannot load " + path);
        // InitDll may be missing, and the module is then used as it is; only one that returns
        // false ends the run.
        if (auto* entry = reinterpret_cast<bool (*)()> (symbol ("InitDll")); entry != nullptr && ! entry())
            throw std::runtime_error ("InitDll failed");
#else
 #if defined(__x86_64__)
        const std::string architecture = "x86_64-linux";
 #elif defined(__aarch64__)
        const std::string architecture = "aarch64-linux";
 #else
  #error "the bundle's folder for this processor is not known here"
 #endif
        // "out/Foo.vst3" on x86-64 gives "out/Foo.vst3/Contents/x86_64-linux/Foo.so". As the path
        // holds a slash, dlopen takes it as it stands and does not search the library folders.
        const auto path = bundle + "/Contents/" + architecture + "/" + stem (bundle) + ".so";
        handle = dlopen (path.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (handle == nullptr)
            throw std::runtime_error ("cannot load " + path + ": " + dlerror());
        // Required here, unlike InitDll: a missing entry counts as a failure. It is given the
        // handle from dlopen.
        if (auto* entry = reinterpret_cast<bool (*) (void*)> (symbol ("ModuleEntry"));
            entry == nullptr || ! entry (handle))
            throw std::runtime_error ("ModuleEntry is missing or failed");
#endif
    }

    // The exit function lives in the module, so it has to run before the unloading. Objects
    // obtained from the module must be released before this point.
    ~LoadedModule()
    {
#if defined(_WIN32)
        if (auto* exit = reinterpret_cast<bool (*)()> (symbol ("ExitDll")))
            exit();
        FreeLibrary (handle);
#else
        if (auto* exit = reinterpret_cast<bool (*)()> (symbol ("ModuleExit")))
            exit();
        dlclose (handle);
#endif
    }

    // A copy would make the exit call and unload the same handle a second time.
    LoadedModule (const LoadedModule&) = delete;
    LoadedModule& operator= (const LoadedModule&) = delete;

    // Null when the module exports no such name, which each caller tests before calling. The
    // address is good only while this object lives.
    void* symbol (const char* name) const
    {
#if defined(_WIN32)
        return reinterpret_cast<void*> (GetProcAddress (handle, name));
#else
        return dlsym (handle, name);
#endif
    }

    // "out/Foo.vst3/" gives "Foo", and "Foo.1.vst3" gives "Foo.1", as only the last extension
    // goes. Static, since the constructor needs it to build the path before anything is loaded.
    static std::string stem (std::string bundle)
    {
        // A slash left at the end would make the part after the last separator empty.
        while (! bundle.empty() && (bundle.back() == '/' || bundle.back() == '\\'))
            bundle.pop_back();
        const auto slash = bundle.find_last_of ("/\\");
        auto name = slash == std::string::npos ? bundle : bundle.substr (slash + 1);
        const auto dot = name.find_last_of ('.');
        return dot == std::string::npos ? name : name.substr (0, dot);
    }

private:
#if defined(_WIN32)
    HMODULE handle = nullptr;
#else
    void* handle = nullptr;
#endif
};

std::string describeBundle (const std::string& bundle)
{
    // Hosts list a bundle's pictures of its classes in the file too; this one has none to list.
    if (std::filesystem::exists (std::filesystem::path (bundle) / "Contents" / "Resources" / "Snapshots"))
        throw std::runtime_error ("the bundle has snapshots, which this tool does not list");
    // Destroyed when this function returns, after the factory's release and after the JSON is
    // built.
    const LoadedModule module (bundle);
    auto* getFactory = reinterpret_cast<GetFactory> (module.symbol ("GetPluginFactory"));
    if (getFactory == nullptr)
        throw std::runtime_error ("the module has no GetPluginFactory");
    auto* factory = getFactory();
    if (factory == nullptr)
        throw std::runtime_error ("the module gave no factory");

    // Zeroed, so a field the factory leaves alone reads as an empty text.
    PFactoryInfo raw {};
    factory->getFactoryInfo (&raw);
    const FactoryInfo info { fromAscii (raw.vendor, sizeof (raw.vendor)), fromAscii (raw.url, sizeof (raw.url)),
                             fromAscii (raw.email, sizeof (raw.email)), raw.flags };
    const auto classes = readClasses (*factory, info);
    // Must come while the module is still loaded. What follows needs only the copies in info and
    // classes.
    factory->release();
    return moduleInfoJson (LoadedModule::stem (bundle), info, classes);
}
} // namespace

// Returns 0 once the file is written, 2 for a wrong number of arguments and 1 for any failure
// reported below.
int main (int argc, char** argv)
{
    // Comes first because loading the module and opening OUTPUT both take descriptors.
    orvalis::tools::occupyClosedStandardStreams();
    if (argc != 3)
    {
        std::cerr << "usage: orvalis-moduleinfo BUNDLE.vst3 OUTPUT\n";
        return 2;
    }
    try
    {
        const auto json = describeBundle (argv[1]);
        std::ofstream file (argv[2], std::ios::binary | std::ios::trunc);
        file << json;
        // Closed by hand so that the last buffered bytes go out before the test: a disk that fills
        // up here would go unnoticed in the destructor.
        file.close();
        if (! file)
            throw std::runtime_error (std::string ("cannot write ") + argv[2]);
    }
    catch (const std::exception& failure)
    {
        // Reached for failures before OUTPUT was opened as well, so a file from an earlier run is
        // removed too. The stream has left its scope and is closed by now, which Windows needs
        // before it deletes a file.
        std::remove (argv[2]);
        std::cerr << "orvalis-moduleinfo: " << failure.what() << "\n";
        return 1;
    }
    return 0;
}
