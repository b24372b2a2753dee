#pragma once
// The options a self-extracting program carries, and where they and its icon sit in the file.
//
// Layout of a program: the stub (a PE file), then the options block, then the zip archive with
// its offsets counted from the start of the program. The options block:
//   "TVXSFX01", u32 payload length, payload, u32 CRC-32 of the payload
// and the payload: u8 overwrite mode, then caption, message and command line, each as a u32
// length and that many UTF-8 bytes. All numbers little-endian.

#include "byteio.h"
#include "extractrules.h"

#include <string>
#include <vector>

namespace tolvex::sfx {

struct SfxConfig {
    std::string caption;
    std::string message;     // empty: none; a first character of code 1 or 2 picks the buttons
    std::string commandLine; // empty: none
    OverwriteMode overwrite = OverwriteMode::Confirm;
};

constexpr size_t kMaxConfigText = 65535;

// False (with `error`) when a text is longer than kMaxConfigText bytes.
bool encodeConfig(const SfxConfig& config, std::vector<uint8_t>* block, std::string* error);
// Reads the block at `offset`; false when it is missing or damaged.
bool decodeConfig(ByteSource& source, uint64_t offset, SfxConfig* config, std::string* error);

// Where a PE file's sections end: the stub's own bytes, after which its payload begins.
bool peImageEnd(ByteSource& source, uint64_t* end, std::string* error);

// Finds the first RT_ICON resource of a PE file by walking its resource directory, every
// offset checked against the file; `offset` and `size` locate its bytes in the file.
bool findIconResource(const std::vector<uint8_t>& pe, size_t* offset, size_t* size,
                      std::string* error);

} // namespace tolvex::sfx
