#pragma once
// The archive component: adds files named relative to a root directory to a zip archive and
// converts a finished archive into a self-extracting program.

class ZipMaster {
public:
};
