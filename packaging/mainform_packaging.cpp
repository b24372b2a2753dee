// The main window's packing run and self-extractor options.
#include "app/mainform.h"

#include "packaging/zipmaster.h"

void TMainForm::setUpPackagingArea() {
    zipMaster = std::make_unique<ZipMaster>();
}

void TMainForm::MMFileZipClick() {}
void TMainForm::MMOptionSfxClick() {}
