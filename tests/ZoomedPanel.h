#pragma once

// A panel opened with no size remembered for the user: the fixture the zoom tests and the
// remembered-size tests share.

#include "editor/PluginEditor.h"
#include "editor/UserSettings.h"

#include <gtest/gtest.h>

#include <memory>

namespace zoomed_panel
{
inline std::unique_ptr<VornelEditor> openEditor (VornelProcessor& processor)
{
    return std::make_unique<VornelEditor> (processor);
}

struct ZoomedPanel : ::testing::Test
{
    void SetUp() override { UserSettings::location().deleteFile(); }
    void TearDown() override { UserSettings::location().deleteFile(); }
};
} // namespace zoomed_panel
