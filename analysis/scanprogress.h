#pragma once
#include <QString>

namespace tolvex {

// The small progress window of the scan and the view refresh: a caption, two text lines and a
// bar. Each step is shown at once, since no other events are handled meanwhile.
class ScanProgress {
public:
    virtual ~ScanProgress() = default;
    virtual void begin(const QString& caption, const QString& message1, int maximum) = 0;
    virtual void step(const QString& message2, int position) = 0;
    virtual void end() = 0;
};

} // namespace tolvex
