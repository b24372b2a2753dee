#include "app/mainform.h"
#include "app/userdialogs.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QtUserDialogs dialogs;
    MainFormServices services;
    services.dialogs = &dialogs;
    TMainForm form(services, QDir::currentPath());
    form.show();
    return app.exec();
}
