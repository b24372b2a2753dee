// tolvex-cli demo: writes a small Quake 2-like folder, so that someone without the game can try
// the whole flow: choose it as the install directory, add its maps, look, pack.
#include "cli/cli_common.h"
#include "formats/demoinstall.h"

#include <QDir>

namespace tolvex {

namespace {
const char* const kDemoHelp =
    "Usage: tolvex-cli demo DIR\n"
    "Writes a demo install into DIR (a new or empty folder): quake2.exe, two maps in baseq2/maps\n"
    "and the custom sky, textures and sounds they use. Choose DIR as the install directory.\n"
    "  -h, --help           show this help\n";
} // namespace

int runDemoCommand(const QStringList& arguments) {
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        std::fputs(kDemoHelp, stdout);
        return kExitDone;
    }
    if (arguments.size() != 1 || arguments.first().isEmpty() ||
        arguments.first().startsWith(u'-')) {
        return reportUsageError(QStringLiteral("demo"), QStringLiteral("demo takes one folder"));
    }
    const QString dir = arguments.first();
    StandardErrorSink sink;
    QString error;
    if (!writeDemoInstall(dir, &error)) {
        sink.showMessage(MessageKind::Error, error);
        return kExitFailed;
    }
    const QString shown = QDir::toNativeSeparators(QDir(dir).absolutePath());
    printLine(stdout, QStringLiteral("Demo install written to %1").arg(shown));
    printLine(stdout,
              QStringLiteral("Choose it as the Quake 2 install directory; its maps are in %1")
                  .arg(QDir::toNativeSeparators(
                      QDir(dir).absoluteFilePath(QStringLiteral("baseq2/maps")))));
    return kExitDone;
}

} // namespace tolvex
