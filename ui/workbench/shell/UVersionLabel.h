#pragma once
// A label that shows the program's version through a mask: "Version %s.%s (Release %s Build %s)"
// filled with the four dotted parts of the version.
#include <QLabel>

namespace tolvane {

// The mask with each "%s" replaced, in order, by major, minor, release and build of the version
// text ("%%" is a percent sign).
QString VersionCaption(const QString &mask, const QString &versionText);

class TVersionLabel : public QLabel
{
    Q_OBJECT

public:
    static const QString &DefaultMask(); // "Version %s.%s (Release %s Build %s)"

    explicit TVersionLabel(QWidget *parent = nullptr);

    const QString &FileName() const { return FFileName; }
    // Any name stands for the program's executable: only its version can be read here.
    void SetFileName(const QString &value);
    const QString &Mask() const { return FMask; }
    void SetMask(const QString &value);
    void UpdateCaption();

private:
    QString FFileName;
    QString FMask;
};

} // namespace tolvane
