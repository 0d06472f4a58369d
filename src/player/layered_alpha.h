// The picture of a windowless control with an alpha channel, from two drawings of it: one over
// black and one over white. A GDI drawing has no alpha of its own, but where the control leaves
// the background showing, the two drawings differ by as much as shows through.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vyn::player {

// black and white hold count pixels 0x00RRGGBB (their top bytes are ignored); out receives the
// pixels premultiplied, 0xAARRGGBB, as UpdateLayeredWindow takes them. out may be black itself.
// Over black a pixel shows its colour already multiplied by its alpha; over white it shows that
// plus 255 - alpha in every channel. A pixel where the drawings disagree in the other direction
// (white darker than black) counts as opaque.
void composeLayeredPixels(const uint32_t* black, const uint32_t* white, uint32_t* out, std::size_t count);

}  // namespace vyn::player
