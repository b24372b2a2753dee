/*
 * Decides whether an existing file gives way, and builds the command run after extracting. The
 * policy object keeps a "to all" answer, so one object has to serve the whole run for that answer
 * to hold. A command is cut at its first bar, then both halves have their "><" marks replaced, and
 * unquoted arguments are put in quotes word by word where needed.
 */
#include "extractrules.h"

namespace tolvex::sfx {

bool OverwritePolicy::replaceExisting(const std::function<OverwriteAnswer()>& ask) {
    switch (m_mode) {
    case OverwriteMode::Always:
        return true;
    case OverwriteMode::Never:
        return false;
    case OverwriteMode::Confirm:
        break;
    }
    // A missing callback counts as nobody to ask, so the existing file stays.
    if (m_unattended || !ask)
        return false;
    if (m_answerForAll)
        return *m_answerForAll;
    switch (ask()) {
    case OverwriteAnswer::Yes:
        return true;
    case OverwriteAnswer::No:
        return false;
    case OverwriteAnswer::YesToAll:
        m_answerForAll = true;
        return true;
    case OverwriteAnswer::NoToAll:
        m_answerForAll = false;
        return false;
    }
    return false;
}

namespace {

std::string expandDestination(const std::string& text, const std::string& destination) {
    std::string folder = destination;
    if (folder.empty() || (folder.back() != '\\' && folder.back() != '/'))
        folder += '\\';
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, 2, "><") == 0) {
            i += 2;
            // With destination C:\Out, both "><a.exe" and "><\a.exe" become C:\Out\a.exe.
            const bool separatorFollows = i < text.size() && (text[i] == '\\' || text[i] == '/');
            out += separatorFollows ? folder.substr(0, folder.size() - 1) : folder;
        } else {
            out += text[i++];
        }
    }
    return out;
}

} // namespace

std::string quoteArgument(const std::string& argument) {
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are held back until the next character is known, since they are special only
        // before a quote. There they are doubled and one more escapes the quote: one backslash and
        // a quote come out as three backslashes and a quote.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    // Doubled so that the last one does not escape the closing quote.
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

LaunchCommand expandCommandLine(const std::string& commandLine, const std::string& destination) {
    LaunchCommand command;
    const size_t bar = commandLine.find('|');
    command.program = expandDestination(commandLine.substr(0, bar), destination);
    if (bar == std::string::npos)
        return command;
    const std::string argument = commandLine.substr(bar + 1);
    if (argument.find('"') != std::string::npos) {
        // Quoted by the author: taken as written.
        command.argument = expandDestination(argument, destination);
        return command;
    }
    // Word by word, so that a folder with spaces stays one argument and the author's own words
    // stay apart.
    size_t i = 0;
    while (i < argument.size()) {
        const size_t start = i;
        // Runs of blanks and of other characters alternate; blanks are copied as they are, so the
        // spacing survives.
        const bool blank = argument[i] == ' ' || argument[i] == '\t';
        while (i < argument.size() && (argument[i] == ' ' || argument[i] == '\t') == blank)
            ++i;
        const std::string piece = argument.substr(start, i - start);
        if (blank) {
            command.argument += piece;
            continue;
        }
        const std::string word = expandDestination(piece, destination);
        // Tested after the expansion: with C:\My Dir, the argument /d >< becomes /d "C:\My Dir\\".
        command.argument +=
            word.find_first_of(" \t") != std::string::npos ? quoteArgument(word) : word;
    }
    return command;
}

} // namespace tolvex::sfx
