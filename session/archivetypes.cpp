/*
 * Ties the entries of a file filter to the archive kinds of a pack request. The filter text, the
 * type number and the final path all walk kAddedArchiveTypes, so its order fixes which number
 * means which kind.
 */
#include "session/archivetypes.h"

#include "packaging/packrun.h"

namespace tolvex {

namespace {
bool endsWithExtension(const QString& path, const char* extension) {
    // The dot is part of the match, so a name that merely ends in the same letters doesn't count.
    return path.endsWith(u'.' + QLatin1String(extension), Qt::CaseInsensitive);
}
} // namespace

QString makeZipFilter(bool autoConvert) {
    QString filter = autoConvert ? QStringLiteral("Zip Files (*.zip), converted to a "
                                                  "self-extracting program (.exe)|*.zip")
                                 : QStringLiteral("Zip Files (*.zip)|*.zip");
    for (const AddedArchiveType& type : kAddedArchiveTypes)
        filter +=
            u'|' + QLatin1String(type.name) + QStringLiteral("|*.") + QLatin1String(type.extension);
    return filter;
}

PackRequest packRequestFor(const QString& chosenPath, int type) {
    PackRequest request;
    request.archivePath = chosenPath;
    const int added = int(std::size(kAddedArchiveTypes));
    // Position 0 is the zip entry, so type 1 is table entry 0; other numbers fall through to the
    // extension.
    if (type >= 1 && type <= added) {
        request.*kAddedArchiveTypes[type - 1].chosen = true;
        return request;
    }
    for (const AddedArchiveType& added : kAddedArchiveTypes)
        if (endsWithExtension(chosenPath, added.extension)) {
            request.*added.chosen = true;
            break;
        }
    return request;
}

QString archivePathOf(const PackRequest& request) {
    // An extension of another kind is kept: "a.zip" becomes "a.zip." plus the chosen one.
    for (const AddedArchiveType& type : kAddedArchiveTypes)
        if (request.*type.chosen)
            return endsWithExtension(request.archivePath, type.extension)
                       ? request.archivePath
                       : request.archivePath + u'.' + QLatin1String(type.extension);
    return withDefaultExtension(request.archivePath, QStringLiteral("zip"));
}

} // namespace tolvex
