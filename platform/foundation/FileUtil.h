#pragma once
// Whole-file reading and crash-safe writing, for the small files the program keeps for itself
// (preferences, settings, property lists).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace platform {

// Reads the whole file. nullopt (and a message naming the file) when it cannot be read or is
// larger than maxSize bytes.
std::optional<Bytes> readWholeFile(const std::filesystem::path& file, std::string* error = nullptr,
                                   std::size_t maxSize = 64u << 20);

// Replaces the file so that a crash at any moment leaves either the old or the new content: the
// data goes to a temporary file beside it, is flushed to disk, then renamed over the file, and
// the folder is flushed too. The file is readable by the user alone.
bool writeFileAtomically(const std::filesystem::path& file, const Bytes& data,
                         std::string* error = nullptr);

}  // namespace platform
