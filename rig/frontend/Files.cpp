/*
 * Reads and writes whole files in binary mode, turning stream errors into exceptions.
 */
#include "rig/frontend/Files.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace Rig {

Bytes ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error(std::strerror(errno));
    Bytes content(static_cast<std::size_t>(std::filesystem::file_size(path)));
    // A file that has shrunk since its size was taken fails here, as read then gets fewer bytes
    // than asked for.
    if (!file.read(reinterpret_cast<char*>(content.data()), static_cast<std::streamsize>(content.size())))
        throw std::runtime_error("it cannot be read to its end");
    return content;
}

void WriteWholeFile(const std::filesystem::path& path, const Bytes& content)
{
    std::ofstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error(std::strerror(errno));
    file.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    // Closing flushes what is still buffered, so a full disk shows in the check below.
    file.close();
    if (!file) {
        // Saved before the removal can change errno. The removal's own failure is ignored, so that
        // the first reason is reported.
        const std::string reason = std::strerror(errno);
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        throw std::runtime_error(reason);
    }
}

} // namespace Rig
