/*
 * Gives the map picker its object name and window title.
 */
#include "lists/openmapdialog.h"

TOpenMapDialog::TOpenMapDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OpenMapDialog"));
    setWindowTitle(QStringLiteral("Open/Add Maps..."));
}
