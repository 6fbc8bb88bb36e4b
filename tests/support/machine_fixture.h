// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A fresh headless machine per test, fed from a key script; a program's end throws ProgramEnding.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/display.h"
#include "platform/exit.h"
#include "platform/pc.h"
#include "platform/snapshot.h"

namespace vasktest {

class MachineTest : public ::testing::Test {
  protected:
    void SetUp() override { Boot(""); }
    void TearDown() override;

    // A new machine (mode 3, standard font and colours, blank page) with the given key script; the
    // headless display writes snapshots and frame images into the folders given (pictures only with
    // picture_ set).
    void Boot(const std::string& keys, const std::string& snapshotDir = "",
              const std::string& framesDir = "");
    platform::Pc& pc() { return platform::ThePc(); }

    // Cell helpers, 1-based like the program's coordinates.
    uint8_t CharAt(int column, int row) const;
    uint8_t AttrAt(int column, int row) const;
    std::string RowText(int row) const;  // the 80 characters of a row as bytes
    // Fills the colour page with one character and attribute.
    void FillPage(uint8_t character, uint8_t attribute);

    platform::PictureWriter picture_ = nullptr;

  private:
    std::unique_ptr<platform::Display> display_;
};

// Reads a whole file; empty when missing.
std::string ReadFile(const std::string& path);
// A fresh empty folder under the test's temporary area.
std::string MakeTempDir(const std::string& name);

}  // namespace vasktest
