// Cutting a form window to the outline of a picture.
#include "forms/form.h"
#include "forms/form_layout.h"
#include "forms/shape_region.h"
#include "payload/blob.h"
#include "payload/file_io.h"

namespace vyn::forms {

bool Form::applyShape(const uint8_t* bytes, size_t size, int dx, int dy) {
    // The previous picture goes before the load, so a failed load leaves none.
    if (shapeBitmap_) {
        DeleteObject(shapeBitmap_);
        shapeBitmap_ = nullptr;
    }
    shapeBitmap_ = loadShapeBitmap(bytes, size);
    if (!shapeBitmap_) return false;
    if (HRGN region = regionFromBitmap(shapeBitmap_, dx, dy)) {
        // The window owns the region from here on.
        if (!window_ || !SetWindowRgn(window_, region, TRUE)) DeleteObject(region);
    }
    return true;
}

void Form::setShapeFromFile(const std::wstring& path) { setShapeFromFileAt(path, 0, 0); }

void Form::setShapeFromFileAt(const std::wstring& path, int x, int y) {
    payload::Bytes bytes;
    if (!payload::readWholeFile(payload::fromWide(path), bytes)) return;
    if (!applyShape(bytes.data(), bytes.size(), x, y)) return;
    // The form paints the picture from now on; the window style stays as it is, so a captioned
    // window keeps its caption, clipped by the region.
    styleFlags_ |= kShaped;
}

void Form::clearShape() {
    styleFlags_ &= ~kShaped;
    if (window_) SetWindowRgn(window_, nullptr, TRUE);
}

}  // namespace vyn::forms
