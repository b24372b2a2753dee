/*
 * Gives the dialog its object name and its window title.
 */
#include "app/about.h"

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About Tolvex"));
}
