/*
 * Lists, row by row, which members a settings record and a form definition store and from which
 * version on. transferRecord walks a table from the top, skips the rows newer than the record, and
 * lets transferValue pick the encoding from the type of the member pointer. Row order is therefore
 * stream order: exchanging two rows moves both values in the records that carry them.
 * record_layout.h spells out the same order by hand, so a changed row has to be matched there to
 * keep the two alike.
 */
#include "payload/record_fields.h"

namespace vyn::payload {

// The table is a function-local static, built on the first call and shared by later ones, so
// callers may keep references to its rows.
const std::vector<RecordField<ProjectSettings>>& settingsFields() {
    using S = ProjectSettings;
    using K = FieldKind;
    // The version row has to stay in front and be an int32_t member, because recordVersion takes
    // it from front() with std::get, which throws for another type. fromVersion never falls from
    // one row to the next, so an older layout is the beginning of a newer one: version 6 stops
    // after splashImage, and password and the rows below it keep what the record held before
    // reading.
    static const std::vector<RecordField<S>> fields = {
        {"version", K::Version, 1, &S::version},
        {"applicationMode", K::Int32, 1, &S::applicationMode},
        {"applicationTitle", K::Text, 1, &S::applicationTitle},
        {"reservedText1", K::Text, 1, &S::reservedText1},
        {"trayIconAtStart", K::Flag, 1, &S::trayIconAtStart},
        {"showInTaskbar", K::Flag, 1, &S::showInTaskbar},
        {"splashEnabled", K::Flag, 1, &S::splashEnabled},
        {"reservedText2", K::Text, 1, &S::reservedText2},
        {"splashWidth", K::Int32, 1, &S::splashWidth},
        {"splashHeight", K::Int32, 1, &S::splashHeight},
        {"splashTime", K::Int32, 1, &S::splashTime},
        {"forms", K::Forms, 1, &S::forms},
        {"pluginImages", K::FileList, 2, &S::pluginImages},
        {"secureVariables", K::SecretMap, 3, &S::secureVariables},
        {"embeddedFiles", K::FileMap, 4, &S::embeddedFiles},
        {"reservedValues", K::SecretList, 5, &S::reservedValues},
        {"reservedInt1", K::Int32, 5, &S::reservedInt1},
        {"reservedInt2", K::Int32, 5, &S::reservedInt2},
        {"reservedInt3", K::Int32, 5, &S::reservedInt3},
        {"reservedInt4", K::Int32, 5, &S::reservedInt4},
        {"reservedFlag1", K::Flag, 5, &S::reservedFlag1},
        {"reservedText3", K::Text, 5, &S::reservedText3},
        {"passwordRequired", K::Flag, 5, &S::passwordRequired},
        {"reservedInt5", K::Int32, 5, &S::reservedInt5},
        {"splashImage", K::CompressedBlob, 6, &S::splashImage},
        {"password", K::Secret, 7, &S::password},
        {"trayIcon", K::CompressedBlob, 8, &S::trayIcon},
        {"globalVariables", K::SecretMap, 9, &S::globalVariables},
        {"reservedText4", K::Text, 10, &S::reservedText4},
        {"reservedText5", K::Text, 10, &S::reservedText5},
        {"reservedText6", K::Text, 10, &S::reservedText6},
        {"reservedText7", K::Text, 10, &S::reservedText7},
        {"reservedText8", K::Text, 10, &S::reservedText8},
        {"reservedText9", K::Text, 10, &S::reservedText9},
        {"reservedText10", K::Text, 10, &S::reservedText10},
        {"reservedFlag2", K::Flag, 11, &S::reservedFlag2},
    };
    return fields;
}

// These rows are gated by the form's own recordVersion, not by the version of the settings around
// it, so one settings record can hold forms of different layouts. A form of version 7 ends with
// positionUnit; version 8 adds previewMovie and reservedBlob.
const std::vector<RecordField<FormDefinition>>& formFields() {
    using F = FormDefinition;
    using K = FieldKind;
    // The kind does not steer the transfer: movie and reservedBlob differ in kind, but both are
    // Blob members and go through io.blob. The compiler accepts any pairing of kind and member, so
    // a new row needs the two matched by hand.
    static const std::vector<RecordField<F>> fields = {
        {"recordVersion", K::Version, 1, &F::recordVersion},
        {"name", K::Text, 1, &F::name},
        {"centered", K::Flag, 1, &F::centered},
        {"x", K::Int32, 1, &F::x},
        {"y", K::Int32, 1, &F::y},
        {"sizeUnit", K::Int32, 1, &F::sizeUnit},
        {"width", K::Int32, 1, &F::width},
        {"height", K::Int32, 1, &F::height},
        {"formKind", K::Int32, 1, &F::formKind},
        {"borderStyle", K::Int32, 1, &F::borderStyle},
        {"maximizeBox", K::Flag, 1, &F::maximizeBox},
        {"minimizeBox", K::Flag, 1, &F::minimizeBox},
        {"systemMenu", K::Flag, 1, &F::systemMenu},
        {"windowState", K::Int32, 1, &F::windowState},
        {"scaleToWindow", K::Flag, 1, &F::scaleToWindow},
        {"keepAspectRatio", K::Flag, 1, &F::keepAspectRatio},
        {"visibleAtStart", K::Flag, 1, &F::visibleAtStart},
        {"alwaysOnTop", K::Flag, 1, &F::alwaysOnTop},
        {"reservedInt1", K::Int32, 1, &F::reservedInt1},
        {"reservedInt2", K::Int32, 1, &F::reservedInt2},
        {"opacity", K::Int32, 1, &F::opacity},
        {"reservedInt3", K::Int32, 1, &F::reservedInt3},
        {"fadeIn", K::Int32, 1, &F::fadeIn},
        {"fadeOut", K::Int32, 1, &F::fadeOut},
        {"reservedText", K::Text, 1, &F::reservedText},
        {"escapeKeyEnabled", K::Flag, 1, &F::escapeKeyEnabled},
        {"altF4Closes", K::Flag, 1, &F::altF4Closes},
        {"movie", K::Movie, 1, &F::movie},
        {"shapeImage", K::CompressedBlob, 2, &F::shapeImage},
        {"backgroundColour", K::Int32, 3, &F::backgroundColour},
        {"popupStyle", K::Flag, 4, &F::popupStyle},
        {"leftButtonMode", K::Int32, 5, &F::leftButtonMode},
        {"middleButtonMode", K::Int32, 5, &F::middleButtonMode},
        {"rightButtonMode", K::Int32, 5, &F::rightButtonMode},
        {"title", K::Text, 6, &F::title},
        {"positionUnit", K::Int32, 7, &F::positionUnit},
        {"previewMovie", K::Movie, 8, &F::previewMovie},
        {"reservedBlob", K::Blob, 8, &F::reservedBlob},
        {"fixedPlayerSize", K::Flag, 9, &F::fixedPlayerSize},
        {"fixedPlayerBackground", K::Int32, 9, &F::fixedPlayerBackground},
        {"fixedPlayerWidth", K::Int32, 10, &F::fixedPlayerWidth},
        {"fixedPlayerHeight", K::Int32, 10, &F::fixedPlayerHeight},
    };
    return fields;
}

}  // namespace vyn::payload
