// How the kit tells the project's own stand-in control apart before it loads it: the stand-in
// carries a section of this name whose data begins with this text. The stand-in runs from memory;
// any other control is loaded from a private file copy, because a module mapped by hand is
// unknown to the system's loader, and code built with the usual Windows compiler finds its
// exception handlers through the loader.
#pragma once

namespace vyn::player {

inline constexpr char kStandInSection[] = ".vynsi";  // at most 8 characters, as a section name
inline constexpr char kStandInMarker[] = "vyn stand-in player control: runs from memory";

}  // namespace vyn::player
