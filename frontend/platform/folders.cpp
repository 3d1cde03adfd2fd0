/*
 * Picks the folder that holds the configuration and makes sure it exists. ChooseConfigDirectory is
 * the rule on its own, given two paths. ConfigDirectory feeds it the folders that Qt reports, then
 * creates the chosen folder, ignoring any error.
 */
#include "folders.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QStandardPaths>
#include <filesystem>
#include <system_error>

namespace platform {

std::string ChooseConfigDirectory(const std::string &programDirectory, const std::string &xdgConfigHome)
{
    std::error_code ec;
    if (!programDirectory.empty() && access(programDirectory.c_str(), W_OK) == 0 &&
        std::filesystem::is_regular_file(std::filesystem::path(programDirectory) / kConfigFileName, ec))
        return programDirectory;
    if (!xdgConfigHome.empty())
        return (std::filesystem::path(xdgConfigHome) / "Corvid").string();
    return "corvid";
}

std::string ConfigDirectory()
{
    std::string program;
    // Without an application object the program folder stays empty, so the portable choice is
    // skipped.
    if (QCoreApplication::instance())
        program = QCoreApplication::applicationDirPath().toStdString();
    std::string xdg = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString();
    std::string folder = ChooseConfigDirectory(program, xdg);
    std::error_code ec;
    if (!std::filesystem::exists(folder, ec))
        std::filesystem::create_directories(folder, ec);
    return folder;
}

}  // namespace platform
