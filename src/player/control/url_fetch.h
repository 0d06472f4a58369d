// How the stand-in fetches the URLs its movie asks for: the three ways a control can, so that a
// test can make sure the container serves each of them.
//   site  - through the container's bind host (IBindHost of the client site), synchronously
//   sync  - URLOpenBlockingStream, which the system's URL machinery serves
//   async - an asynchronous bind of a URL moniker; the caller's thread keeps handling its
//           messages until the bind ends
#pragma once

#include <windows.h>
#include <oleidl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vyn::player {

enum class FetchMode { Site, Sync, Async };

// "site", "sync", "async"; anything else (an empty text included) is Site.
FetchMode fetchModeOf(const std::string& name);
const char* fetchModeName(FetchMode mode);

// The longest an asynchronous fetch waits unless told otherwise.
constexpr DWORD kDefaultFetchTimeoutMs = 30000;

// Fetches url whole. site may be null (Site then falls back to Sync, and *used says so). limit:
// the most bytes accepted; timeoutMs: the longest an asynchronous fetch waits. On failure, reason
// says why.
bool fetchUrl(const std::wstring& url, FetchMode mode, IOleClientSite* site, size_t limit, DWORD timeoutMs,
              std::vector<uint8_t>& bytes, FetchMode* used, std::string& reason);

}  // namespace vyn::player
