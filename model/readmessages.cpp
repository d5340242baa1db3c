/*
 * Builds the texts shown when a score file cannot be read or was read only in part. The error's
 * own words lose their closing marks and are then sorted by exception type, by how they begin and
 * by whether the extension belongs to an importer. The order of these tests decides the message,
 * since one error can satisfy several.
 */
#include "model/readmessages.h"

#include "platform/base/exception.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string_view>

namespace qv {

namespace {

// Files that another reader than the native one reads.
bool ReadByImporter(const std::string& fileName) {
    std::string extension = std::filesystem::path(fileName).extension().string();
    // std::tolower is undefined for negative char values, hence the unsigned char parameter;
    // Song.MID is matched as .mid.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static constexpr std::array<std::string_view, 10> imported = {
        ".mid", ".midi", ".rmi", ".kar", ".xml", ".musicxml", ".mxl", ".gp3", ".gp4", ".gp5"};
    return std::find(imported.begin(), imported.end(), extension) != imported.end();
}

// A reader's reason as the end of a sentence: no closing mark of its own.
std::string ReadReason(std::string reason) {
    // The empty test must come first, as back() needs a character; "Bad header!. " becomes "Bad
    // header".
    while (!reason.empty() && (reason.back() == '.' || reason.back() == '!' || reason.back() == ' '))
        reason.pop_back();
    return reason;
}

} // namespace

std::string ScoreReadMessage(const std::string& fileName, const std::exception& error) {
    const std::string reason = ReadReason(error.what());
    const std::string file = "The file \"" + fileName + "\"";
    if (dynamic_cast<const EQVFileError*>(&error))
        return reason.find(fileName) != std::string::npos ? std::string(error.what())
                                                          : file + " cannot be opened: " + reason + ".";
    constexpr std::string_view notKind = "This is not ";
    // Comes before the EQVReadError test, so a wrong signature is reported as not a score even
    // when it was raised as a read error.
    if (reason.compare(0, notKind.size(), notKind) == 0) {
        // The native reader names the format by its inner signature.
        if (!ReadByImporter(fileName)) return file + " is not a score: it is not a Quavertone score file.";
        // "This is not MIDI file." gives the kind "a MIDI file"; an article already there is kept.
        std::string kind = reason.substr(notKind.size());
        if (kind.compare(0, 2, "a ") != 0 && kind.compare(0, 3, "an ") != 0) kind = "a " + kind;
        return file + " is not a score: it is not " + kind + ".";
    }
    if (dynamic_cast<const EQVReadError*>(&error)) {
        constexpr std::string_view empty = "The file is empty";
        if (reason.compare(0, empty.size(), empty) == 0) return file + " is empty: it holds no score.";
        if (reason.rfind("Stream read error", 0) == 0)
            return file + " is damaged: it ends in the middle of its data." +
                   (ReadByImporter(fileName) ? "" : " A damaged score file is not opened.");
        return file + " is damaged: " + reason + ".";
    }
    // Any other exception counts as damage in a native file, while an importer's reason is passed
    // on without that claim.
    if (!ReadByImporter(fileName)) return file + " is damaged: " + reason + ".";
    return file + " cannot be read: " + reason + ".";
}

std::string ScoreReadWarning(const std::string& fileName, const std::vector<std::string>& problems) {
    if (problems.empty()) return {};
    std::string list;
    // The list is still empty at the first problem, so the separator only precedes later ones: a
    // and b give "a; b".
    for (const std::string& problem : problems) list += (list.empty() ? "" : "; ") + problem;
    return "The file \"" + fileName + "\" is damaged or holds values out of range (" + list +
           "). What could be read from it is shown.";
}

} // namespace qv
