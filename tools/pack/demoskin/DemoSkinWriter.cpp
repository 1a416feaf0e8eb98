/*
 * Writes the demo skin to disk as a tree of element folders: one folder per window (MainWindow,
 * ConfigWindow), and inside it one folder per element with a parameters.txt of key=value lines
 * and, for buttons and gauges, BMP images. The art comes from drawMainWindow and
 * drawSettingsWindow, and the positions come from the layout constants. Small helpers turn a
 * rectangle and colours into parameter lines. Each window gets its own FolderWriter, which records
 * an error so that later writes do nothing; the window writer issues all its calls and reports the
 * error at the end. writeDemoSkin writes the main window first, and the settings window only if
 * that succeeded.
 */
#include "demoskin/DemoSkinWriter.h"

#include "demoskin/DemoLayout.h"
#include "demoskin/DemoTheme.h"
#include "demoskin/MainWindowArt.h"
#include "demoskin/SettingsWindowArt.h"
#include "skin/RegionData.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QStringList>

namespace kaldoria::pack::demoskin {

namespace {

// A colour as skin parameters write it: "$" and the blue, green and red bytes.
QString colorText(const QColor& c) {
    // Packs blue into the high byte and red into the low byte as six upper-case hex digits with
    // leading zeros: QColor(4, 6, 14) gives "$0E0604".
    return QStringLiteral("$%1").arg((c.blue() << 16) | (c.green() << 8) | c.red(), 6, 16, QLatin1Char('0')).toUpper();
}

// Position and size lines that every element starts with; enabled defaults to true, and among the
// callers here only the start button passes false.
QStringList layout(const QRect& r, bool enabled = true) {
    return {QStringLiteral("Left=%1").arg(r.left()),
            QStringLiteral("Top=%1").arg(r.top()),
            QStringLiteral("Width=%1").arg(r.width()),
            QStringLiteral("Height=%1").arg(r.height()),
            QStringLiteral("Visible=true"),
            QStringLiteral("Enabled=") + (enabled ? u"true"_qs : u"false"_qs)};
}

// Text elements get the layout lines followed by font size, colour and weight; italic and
// underline are always off.
QStringList label(const QRect& r, int size, const QColor& color, bool bold) {
    return layout(r) + QStringList{QStringLiteral("Size=%1").arg(size), QStringLiteral("Color=") + colorText(color),
                                   QStringLiteral("Bold=") + (bold ? u"true"_qs : u"false"_qs),
                                   QStringLiteral("Italic=false"), QStringLiteral("Underline=false")};
}

// Progress bars get the given fore colours, a fixed dark background pair and orientation 0.
QStringList progress(const QRect& r, const QColor& foreFace, const QColor& foreGrad) {
    return layout(r) + QStringList{QStringLiteral("CForeFace=") + colorText(foreFace),
                                   QStringLiteral("CForeGrad=") + colorText(foreGrad),
                                   QStringLiteral("CBackFace=") + colorText(QColor(4, 6, 14)),
                                   QStringLiteral("CBackGrad=") + colorText(QColor(26, 32, 58)),
                                   QStringLiteral("Orientation=0")};
}

// Writes the files of one element folder, stopping at the first failure.
class FolderWriter {
public:
    explicit FolderWriter(QString root) : root_(std::move(root)) {}

    // Every line ends with CR LF, the last one included, and the file is UTF-8: {"a", "b"} becomes
    // "a\r\nb\r\n".
    void text(const QString& element, const QString& file, const QStringList& lines) {
        write(element, file, (lines.join(u"\r\n") + u"\r\n"_qs).toUtf8());
    }
    // Encodes into memory first, so a failed encoding is reported as its own error rather than as
    // a file error; the image is converted to 32-bit RGB before it is saved as BMP.
    void image(const QString& element, const QString& file, const QImage& img) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!img.convertToFormat(QImage::Format_RGB32).save(&buffer, "BMP")) {
            fail(element + u'/' + file, u"the image could not be encoded"_qs);
            return;
        }
        write(element, file, bytes);
    }
    void bytes(const QString& element, const QString& file, const QByteArray& content) {
        write(element, file, content);
    }
    // Empty while every write has succeeded; otherwise holds "path: reason".
    const std::optional<QString>& error() const { return error_; }

private:
    // Does nothing once an error is recorded. Calls mkpath on each write, which succeeds when the
    // folder already exists, truncates any old file, and counts a short write as a failure.
    void write(const QString& element, const QString& file, const QByteArray& content) {
        if (error_)
            return;
        const QString folder = QDir(root_).filePath(element);
        if (!QDir().mkpath(folder)) {
            fail(folder, u"the folder could not be created"_qs);
            return;
        }
        QFile out(QDir(folder).filePath(file));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(content) != content.size()) {
            fail(out.fileName(), out.errorString());
            return;
        }
    }
    void fail(const QString& what, const QString& why) { error_ = what + u": "_qs + why; }

    QString root_;
    std::optional<QString> error_;
};

// Each button gets its parameters, a one-line script that holds only a comment with its name, and
// one BMP per state from the matching ButtonImages field.
void writeButton(FolderWriter& out, const QString& name, const QRect& at, const ButtonImages& images,
                 bool enabled = true) {
    out.text(name, u"parameters.txt"_qs, layout(at, enabled));
    out.text(name, u"btn_script.txt"_qs, {u"; Kaldoria demo skin: "_qs + name});
    out.image(name, u"common.bmp"_qs, images.common);
    out.image(name, u"over.bmp"_qs, images.over);
    out.image(name, u"disabled.bmp"_qs, images.disabled);
    out.image(name, u"down.bmp"_qs, images.down);
    out.image(name, u"up.bmp"_qs, images.up);
}

// A gauge folder holds its layout, the fore image as FTex.bmp and the back image as BTex.bmp.
void writeGauge(FolderWriter& out, const QString& name, const QRect& at, const QImage& fore, const QImage& back) {
    out.text(name, u"parameters.txt"_qs, layout(at));
    out.image(name, u"FTex.bmp"_qs, fore);
    out.image(name, u"BTex.bmp"_qs, back);
}

// The main window's folder gets the background with its region outline, six buttons, two progress
// bars, the text labels, the language box, two gauges and the web panel area. A failure does not
// stop these calls; later writes are skipped by the writer, and the error is returned at the end.
std::optional<QString> writeMainWindow(const QString& dir) {
    using namespace mainlayout;
    using namespace theme;
    const MainWindowArt art = drawMainWindow();
    FolderWriter out(QDir(dir).filePath(u"MainWindow"_qs));
    out.image(u"BackGroundImage"_qs, u"image.bmp"_qs, art.background);
    // The region data is written next to the background image, and it comes from the same art, so
    // the window's shape matches the painted outline.
    out.bytes(u"BackGroundImage"_qs, u"region.rgn"_qs, skin::regionToData(art.outline));
    // The game can start only once the update has brought the client up to date.
    writeButton(out, u"Button_StartGame"_qs, kStartGame, art.startGame, false);
    writeButton(out, u"Button_Cancel"_qs, kCancel, art.cancel);
    writeButton(out, u"Button_CheckAllFiles"_qs, kCheckAllFiles, art.checkAllFiles);
    writeButton(out, u"Button_Close"_qs, kClose, art.close);
    writeButton(out, u"Button_Minimize"_qs, kMinimize, art.minimize);
    writeButton(out, u"Button_Config"_qs, kConfig, art.config);
    out.text(u"Progress_OneFile"_qs, u"parameters.txt"_qs,
             progress(kProgressOneFile, QColor(150, 250, 240), QColor(20, 120, 140)));
    out.text(u"Progress_Total"_qs, u"parameters.txt"_qs,
             progress(kProgressTotal, QColor(255, 232, 150), QColor(170, 100, 24)));
    out.text(u"Text_Title"_qs, u"parameters.txt"_qs, label(kTitle, 10, kGoldLight, true));
    out.text(u"Text_Status"_qs, u"parameters.txt"_qs, label(kStatus, 9, kText, false));
    out.text(u"Text_StatusTotal"_qs, u"parameters.txt"_qs, label(kStatusTotal, 9, kText, false));
    // The language box uses its own keys for font size, foreground colour and background colour
    // instead of label()'s keys.
    out.text(u"Box_LangFolder"_qs, u"parameters.txt"_qs,
             layout(kLangBox) + QStringList{u"FSize=9"_qs, u"FColor="_qs + colorText(kText),
                                            u"BColor="_qs + colorText(QColor(14, 18, 36))});
    out.text(u"Text_LangBoxDescription"_qs, u"parameters.txt"_qs, label(kLangDescription, 9, kTextDim, false));
    // Both gauges share one back texture.
    writeGauge(out, u"Gauge_OneFile"_qs, kGaugeOneFile, art.gaugeOneFileFore, art.gaugeBack);
    writeGauge(out, u"Gauge_Total"_qs, kGaugeTotal, art.gaugeTotalFore, art.gaugeBack);
    out.text(u"WebPanel"_qs, u"parameters.txt"_qs, layout(kWebPanel));
    return out.error();
}

// The settings window has only a background image; its labels, fields and button are parameter
// files placed over it by row.
std::optional<QString> writeConfigWindow(const QString& dir) {
    using namespace settingslayout;
    using namespace theme;
    FolderWriter out(QDir(dir).filePath(u"ConfigWindow"_qs));
    out.image(u"BackGroundImage"_qs, u"image.bmp"_qs, drawSettingsWindow());
    out.text(u"Text_Title"_qs, u"parameters.txt"_qs, label(kTitle, 11, kGoldLight, true));
    const QString labels[] = {u"Text_Language"_qs, u"Text_Autoclose"_qs, u"Text_Proxy"_qs, u"Text_DriveType"_qs,
                              u"Text_CheckType"_qs};
    const QString fields[] = {u"Box_Language"_qs, u"Check_Autoclose"_qs, u"Box_Proxy"_qs, u"Box_DriveType"_qs,
                              u"Box_CheckType"_qs};
    // A label and a field with the same index belong to the same row, so the two arrays must stay
    // in the same order; the bound 5 is their length.
    for (int row = 0; row < 5; ++row) {
        out.text(labels[row], u"parameters.txt"_qs, label(labelRow(row), 9, kText, false));
        out.text(fields[row], u"parameters.txt"_qs, layout(fieldRow(row)));
    }
    out.text(u"Button_Ok"_qs, u"parameters.txt"_qs, layout(kOk));
    return out.error();
}

} // namespace

// Returns nothing on success. If the main window fails, its error is returned and the settings
// window is not written.
std::optional<QString> writeDemoSkin(const QString& dir) {
    if (auto error = writeMainWindow(dir))
        return error;
    return writeConfigWindow(dir);
}

} // namespace kaldoria::pack::demoskin
