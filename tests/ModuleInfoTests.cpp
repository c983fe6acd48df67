// The VST3 bundle's moduleinfo.json, which hosts read instead of loading the module, held against
// what the framework's host reads from the loaded module.

#include "HostedPlugins.h"

#include <pluginterfaces/vst/ivstcomponent.h>

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>

namespace
{
juce::File bundle()
{
    const juce::File path (ORVALIS_VST3_PATH);
    // A Windows host is given the module inside the bundle.
    return path.isDirectory() ? path : path.getParentDirectory().getParentDirectory().getParentDirectory();
}

juce::var classOf (const juce::var& info, const juce::String& category)
{
    if (const auto* classes = info["Classes"].getArray())
        for (const auto& c : *classes)
            if (c["Category"].toString() == category)
                return c;
    return {};
}

// A class ID's four words, as its text writes them.
std::array<uint32_t, 4> wordsOf (const juce::String& cid)
{
    std::array<uint32_t, 4> words {};
    for (int i = 0; i < 4; ++i)
        words[(size_t) i] = (uint32_t) cid.substring (i * 8, i * 8 + 8).getHexValue64();
    return words;
}

// The framework's host knows a plug-in by this hash of its component's ID.
int hostHashOf (const std::array<uint32_t, 4>& words)
{
    uint32_t value = 0;
    for (const auto word : words)
        value = value * 31 + word;
    return (int) value;
}

struct ComponentOf final : juce::ExtensionsVisitor
{
    void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
    Steinberg::Vst::IComponent* component = nullptr;
};
} // namespace

TEST (VST3ModuleInfo, SaysWhatTheLoadedModuleSays)
{
    const auto file = bundle().getChildFile ("Contents/Resources/moduleinfo.json");
    ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
    const auto text = file.loadFileAsString();

    juce::var info;
    const auto parsed = juce::JSON::parse (text, info);
    ASSERT_TRUE (parsed.wasOk()) << parsed.getErrorMessage();
    // The framework's reader forgives a comma before a closing bracket; a strict host's does not.
    for (int i = text.indexOfChar (','); i >= 0; i = text.indexOfChar (i + 1, ','))
    {
        const auto next = text.substring (i + 1).trimStart();
        EXPECT_FALSE (next.startsWithChar ('}') || next.startsWithChar (']')) << "a trailing comma at " << i;
    }

    const auto description = hosted::describe (hosted::Format::vst3);
    EXPECT_EQ (info["Name"].toString(), "Orvalis");
    // A file left from another version of the module fails here.
    EXPECT_EQ (info["Version"].toString(), juce::String (ORVALIS_VERSION));
    EXPECT_EQ (info["Version"].toString(), description.version);
    const auto& factory = info["Factory Info"];
    EXPECT_EQ (factory["Vendor"].toString(), description.manufacturerName);
    EXPECT_TRUE ((bool) factory["Flags"]["Unicode"]);
    EXPECT_FALSE ((bool) factory["Flags"]["Classes Discardable"]);

    ASSERT_EQ (info["Classes"].size(), 2);
    const auto component = classOf (info, "Audio Module Class");
    const auto controller = classOf (info, "Component Controller Class");
    ASSERT_TRUE (component.isObject() && controller.isObject()) << text;
    EXPECT_EQ (hostHashOf (wordsOf (component["CID"])), description.uniqueId) << component["CID"].toString();

    // The component names its controller's ID itself.
    const auto instance = hosted::loadAsOffered (hosted::Format::vst3);
    ComponentOf visitor;
    instance->getExtensions (visitor);
    ASSERT_NE (visitor.component, nullptr);
    Steinberg::TUID controllerId {};
    ASSERT_EQ (visitor.component->getControllerClassId (controllerId), Steinberg::kResultOk);
    const auto words = wordsOf (controller["CID"]);
    const Steinberg::TUID expected = INLINE_UID (words[0], words[1], words[2], words[3]);
    EXPECT_EQ (std::memcmp (controllerId, expected, sizeof (expected)), 0) << controller["CID"].toString();

    for (const auto& c : { component, controller })
    {
        SCOPED_TRACE (c["Category"].toString().toStdString());
        EXPECT_EQ (c["CID"].toString().length(), 32);
        EXPECT_EQ (c["Name"].toString(), description.name);
        EXPECT_EQ (c["Vendor"].toString(), description.manufacturerName);
        EXPECT_EQ (c["Version"].toString(), description.version);
        EXPECT_TRUE (c["SDKVersion"].toString().startsWith ("VST 3."));
        juce::StringArray categories;
        if (const auto* list = c["Sub Categories"].getArray())
            for (const auto& category : *list)
                categories.add (category.toString());
        EXPECT_EQ (categories.joinIntoString ("|"), description.category);
        EXPECT_EQ ((int) c["Class Flags"], 0);
        EXPECT_EQ ((int) c["Cardinality"], 0x7fffffff); // any number of instances
    }
}
