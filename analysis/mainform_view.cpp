// The main window's scan, package contents view and preview.
#include "app/mainform.h"

#include "analysis/formupdate.h"
#include "analysis/packagegrid.h"

#include <QTableView>

// Called by the layout right after SortGridFiles is created: the grid's model and settings, and
// the scan progress window.
void TMainForm::setUpViewArea() {
    SortGridModel = new PackageGridModel(this);
    SortGridFiles->setModel(SortGridModel);
    FormUpdate = new TFormUpdate(this);
}

void TMainForm::ScanMapList() {}
void TMainForm::RefreshPackageView() {}
void TMainForm::UpdateZipCommand() {}
void TMainForm::SortGridFilesSelectCell(int, int) {}
void TMainForm::ClearPreview() {}
