/*
 * Gives access to a form's main movie and to the named variables. Movies stay scrambled in their
 * Blob and values enciphered in their ProtectedValue; the copies returned or written to a file are
 * plain.
 */
#include "payload/settings.h"

#include "payload/file_io.h"

namespace vyn::payload {

int FormDefinition::movieVersion() const { return movie.size() < 4 ? 0 : movie.plainByte(3); }

void FormDefinition::setMovieVersion(int v) {
    // The cast keeps the low 8 bits, so 266 is stored as 10.
    if (movie.size() >= 4) movie.setPlainByte(3, static_cast<uint8_t>(v));
}

bool FormDefinition::writeMovieTo(const Text& path) const {
    const Bytes plain = movie.plainCopy();
    return writeWholeFile(path, plain.data(), plain.size());
}

bool FormDefinition::loadMovieFile(const Text& path) {
    Bytes bytes;
    // Reading into a local first leaves the old movie in place when the file cannot be read.
    if (!readWholeFile(path, bytes)) return false;
    movie = Blob::fromPlain(BlobKind::Movie, bytes);
    return true;
}

namespace {

Text lookup(const std::map<Text, ProtectedValue>& values, const Text& name) {
    auto it = values.find(name);
    return it == values.end() ? Text(u"vyn_notfound") : it->second.getText();
}

}  // namespace

Text ProjectSettings::secureVariable(const Text& name) const { return lookup(secureVariables, name); }
Text ProjectSettings::globalVariable(const Text& name) const { return lookup(globalVariables, name); }

Text ProjectSettings::startupVariables() const {
    Text text;
    bool first = true;
    for (const auto& [name, value] : globalVariables) {
        if (!first) text.push_back(u'&');
        first = false;
        text += name;
        text.push_back(u'=');
        text += value.getText();
    }
    return text;
}

}  // namespace vyn::payload
