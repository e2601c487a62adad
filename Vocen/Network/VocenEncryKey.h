#pragma once
// Where the packet writer and reader learn the session key. The session module installs its
// query (its getEncryKey) when it starts; while no query is installed, or the query yields
// nothing, packets are written plain and flagged bodies are read as they stand.

#include <functional>
#include <optional>

#include "Vocen/VocenConfig.h"

namespace vocen {

using EncryKeyQuery = std::function<std::optional<VocenSessionKey>()>;

// Installs the query; an empty function removes it. Returns the previous one.
EncryKeyQuery setEncryKeyQuery(EncryKeyQuery query);

// The key in force now, or nothing.
std::optional<VocenSessionKey> currentEncryKey();

}  // namespace vocen
