// The VST3 plug-in as the package installs it, loaded through the framework's own hosting.

#include "HostedPlugins.h"

#include <gtest/gtest.h>

TEST (InstalledPackage, TheVst3LoadsFromWhereThePackagePutsIt)
{
    const juce::File root (juce::SystemStats::getEnvironmentVariable ("ORVALIS_INSTALLED_ROOT", {}));
    const auto bundle = root.getChildFile ("usr/lib/vst3/Orvalis.vst3");
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();

    auto instance = hosted::loadFrom (bundle, 48000.0, 512);
    EXPECT_EQ (instance->getName(), "Orvalis");
    EXPECT_EQ (instance->getNumPrograms(), 30);
    EXPECT_EQ (hosted::checkWhatTheHostReads (*instance), "");
    instance.reset();
    hosted::unloadAll();
}
