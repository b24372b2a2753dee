#pragma once
// Finding the controls of real windows in GUI tests, by the names they carry as objectName.

#include "ui/mainwindow/includelistpanel.h"
#include "ui/mainwindow/mainform.h"
#include "ui/mainwindow/maplistpanel.h"
#include "ui/mainwindow/packagegrid.h"
#include "ui/mainwindow/packagepanel.h"
#include "ui/mainwindow/panelwidgets.h"

#include <QListWidget>
#include <QTableView>
#include <QTest>

#include <memory>

namespace tolvex {

inline const QObject* asObject(const QObject* object) {
    return object;
}
inline const QObject* asObject(const QObject& object) {
    return &object;
}
template <class U> const QObject* asObject(const std::unique_ptr<U>& object) {
    return object.get();
}

// The control of that name and type below `parent`; fails the test when there is none.
template <class T, class P> T* child(const P& parent, const char* name) {
    T* found = asObject(parent)->template findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no %s named %s", T::staticMetaObject.className(), name);
    return found;
}

// The texts of a list box, in order.
inline QStringList listTexts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// The main window's three panels.
template <class P> MapListPanel* mapListPanel(const P& form) {
    return child<MapListPanel>(form, "PanelL");
}
template <class P> IncludeListPanel* includeListPanel(const P& form) {
    return child<IncludeListPanel>(form, "PanelRBL");
}
template <class P> PackagePanel* packagePanel(const P& form) {
    return child<PackagePanel>(form, "PanelRT");
}
// The model behind the package contents grid.
template <class P> PackageGridModel* gridModel(const P& form) {
    return qobject_cast<PackageGridModel*>(child<QTableView>(form, "SortGridFiles")->model());
}

} // namespace tolvex
