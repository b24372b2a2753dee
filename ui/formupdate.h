#pragma once
// The scan progress window: a small tool window with two text lines and a bar, repainted at each
// step because no other events are handled while the scan or the refresh runs.

#include "analysis/scanprogress.h"

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QProgressBar;

namespace tolvex {

class TFormUpdate : public QDialog, public ScanProgress {
    Q_OBJECT
public:
    explicit TFormUpdate(QWidget* parent = nullptr);

    void begin(const QString& caption, const QString& message1, int maximum) override;
    void step(const QString& message2, int position) override;
    void showNow() override;
    void end() override;

private:
    // The controls, each with its name as objectName.
    QLabel* Msg1 = nullptr;
    QLabel* Msg2 = nullptr;
    QProgressBar* ProgressBar = nullptr;
    static constexpr qint64 kRepaintIntervalMs = 20;
    QElapsedTimer m_sinceRepaint;
    QString m_message2; // the last step, shown at the next repaint
    int m_position = 0;
};

} // namespace tolvex
