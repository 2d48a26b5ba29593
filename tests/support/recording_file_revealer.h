#pragma once

#include <filesystem>
#include <vector>

#include "platform/desktop/file_manager.h"

namespace dawnlet::testing {

// Keeps the files it is asked to show; for tests.
class RecordingFileRevealer final : public FileRevealer {
public:
    void reveal(const std::filesystem::path& file) override { revealed.push_back(file); }
    std::vector<std::filesystem::path> revealed;
};

}  // namespace dawnlet::testing
