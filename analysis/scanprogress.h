#pragma once
#include <QString>

namespace tolvex {

// The small progress window of the scan and the view refresh: a caption, two text lines and a
// bar. No other events are handled meanwhile, so the window paints itself; it may leave out
// steps that follow each other faster than the eye can tell.
class ScanProgress {
public:
    virtual ~ScanProgress() = default;
    virtual void begin(const QString& caption, const QString& message1, int maximum) = 0;
    virtual void step(const QString& message2, int position) = 0;
    // Shows the last step now: a message about it is going up over the window.
    virtual void showNow() {}
    virtual void end() = 0;
};

// Progress that nobody watches (the command line, tests).
class NoProgress : public ScanProgress {
public:
    void begin(const QString&, const QString&, int) override {}
    void step(const QString&, int) override {}
    void end() override {}
};

} // namespace tolvex
