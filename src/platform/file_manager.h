#pragma once

#include <filesystem>
#include <vector>

namespace dawnlet {

// Shows a file to the user in their file manager.
class FileRevealer {
public:
    virtual ~FileRevealer() = default;
    virtual void reveal(const std::filesystem::path& file) = 0;
};

// Keeps the files it is asked to show; for tests.
class RecordingFileRevealer final : public FileRevealer {
public:
    void reveal(const std::filesystem::path& file) override { revealed.push_back(file); }
    std::vector<std::filesystem::path> revealed;
};

// The desktop's file manager; see revealInFileManager.
class DesktopFileRevealer final : public FileRevealer {
public:
    void reveal(const std::filesystem::path& file) override;
};

// Asks the file manager on the session bus (org.freedesktop.FileManager1
// ShowItems) to open the file's folder with the file selected; when no file
// manager answers there, opens the folder with the desktop's default
// handler. Returns whether either was accepted. Needs a QGuiApplication.
bool revealInFileManager(const std::filesystem::path& file);

}  // namespace dawnlet
