// The main window's map list and include list commands.
#include "app/mainform.h"

#include "lists/openmapdialog.h"

#include <QListWidget>

void TMainForm::setUpListsArea() {
    // The form is the dialog's parent, so Qt deletes the dialog along with it.
    OpenMapDialog = new TOpenMapDialog(this);
}

void TMainForm::SpdBtnAddClick() {}
void TMainForm::SpdBtnDeleteClick() {}
void TMainForm::SpdBtnClearClick() {}
void TMainForm::SpdBtnLoadClick() {}
void TMainForm::SpdBtnSaveClick() {}
void TMainForm::CBCheckClick() {}
void TMainForm::CBFileIdClick() {}
void TMainForm::BtnAddClick() {}
void TMainForm::BtnDeleteClick() {}
void TMainForm::BtnClearClick() {}
void TMainForm::BtnLoadClick() {}
void TMainForm::BtnSaveClick() {}

void TMainForm::RemoveEmptyEntries(QListWidget* list) {
    // Goes from the last row up, since taking a row shifts the later ones down and a forward loop
    // would skip the second of two empty rows. takeItem hands over ownership, hence the delete.
    for (int i = list->count() - 1; i >= 0; --i)
        if (list->item(i)->text().isEmpty())
            delete list->takeItem(i);
}
