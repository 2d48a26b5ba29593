#pragma once

#include <filesystem>

namespace dawnlet {

// Shows a file to the user in their file manager.
class FileRevealer {
public:
    virtual ~FileRevealer() = default;
    virtual void reveal(const std::filesystem::path& file) = 0;
};

// The desktop's file manager; see revealInFileManager.
class DesktopFileRevealer final : public FileRevealer {
public:
    void reveal(const std::filesystem::path& file) override;
};

// Asks the file manager on the session bus (org.freedesktop.FileManager1
// ShowItems) to open the file's folder with the file selected. When there is
// no session bus or the file is missing, opens the folder with the desktop's
// default handler at once; when the bus call fails, does so once the answer
// arrives (the call is asynchronous and needs a running event loop).
// Returns false only when nothing could be asked. Needs a QGuiApplication.
bool revealInFileManager(const std::filesystem::path& file);

}  // namespace dawnlet
