#pragma once
// What to do with a file that already exists, and the command run after extracting.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tolvex::sfx {

enum class OverwriteMode : uint8_t { Confirm = 0, Always = 1, Never = 2 };
enum class OverwriteAnswer { Yes, No, YesToAll, NoToAll };

class OverwritePolicy {
public:
    // Unattended, there is nobody to ask: Confirm keeps the existing file.
    OverwritePolicy(OverwriteMode mode, bool unattended) : m_mode(mode), m_unattended(unattended) {}
    // True when the existing file `name` is to be replaced; `ask` is called only in Confirm
    // mode until the user answers "to all".
    bool replaceExisting(const std::function<OverwriteAnswer()>& ask);

private:
    OverwriteMode m_mode;
    bool m_unattended;
    std::optional<bool> m_answerForAll;
};

struct LaunchCommand {
    std::string program;
    std::string argument; // ready for a Windows command line (quoted where needed)
};

// Splits "program|argument" at the first "|" and replaces every "><" by `destination` with a
// backslash at its end (none added when the text goes on with a separator of its own). Unless
// the argument has quotes of its own, each of its words that holds a space once expanded is put
// in quotes, so that a folder with spaces reaches the program as one argument.
LaunchCommand expandCommandLine(const std::string& commandLine, const std::string& destination);

// The argument as Windows programs split their command line: in quotes, with backslashes before
// a quote doubled.
std::string quoteArgument(const std::string& argument);

} // namespace tolvex::sfx
