// The main window's scan, package contents view and preview.
#include "app/mainform.h"

#include "analysis/formupdate.h"
#include "analysis/packagegrid.h"

#include <QTableView>

void TMainForm::setUpViewArea() {
    FormUpdate = new TFormUpdate(this);
}

void TMainForm::ScanMapList() {}
void TMainForm::RefreshPackageView() {}
void TMainForm::UpdateZipCommand() {}
void TMainForm::SortGridFilesSelectCell(int, int) {}
void TMainForm::ClearPreview() {}
