// A window that takes dropped files, for the end-to-end runs of dragging
// hits out of K738. Each drop appends to OUT-FILE (UTF-8):
//   actions: copy[,move][,link]   what the source offered
//   one local path a line
//   end
//   k738-e2e-drop-target OUT-FILE
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QStringList>
#include <QUrl>

namespace {

QString Actions(Qt::DropActions actions) {
    QStringList names;
    if (actions & Qt::CopyAction) names << QStringLiteral("copy");
    if (actions & Qt::MoveAction) names << QStringLiteral("move");
    if (actions & Qt::LinkAction) names << QStringLiteral("link");
    return names.join(u',');
}

class DropTarget : public QLabel {
public:
    explicit DropTarget(QString out) : QLabel(QStringLiteral("drop here")), out_(std::move(out)) {
        setAcceptDrops(true);
        setAlignment(Qt::AlignCenter);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override { Take(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { Take(event); }
    void dropEvent(QDropEvent* event) override {
        QString text = QStringLiteral("actions: ") + Actions(event->possibleActions()) + u'\n';
        for (const QUrl& url : event->mimeData()->urls()) text += url.toLocalFile() + u'\n';
        text += QStringLiteral("end\n");
        QFile file(out_);
        if (file.open(QIODevice::Append)) file.write(text.toUtf8());
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }

private:
    static void Take(QDropEvent* event) {
        if (!event->mimeData()->hasUrls()) return;
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
    QString out_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) return 2;
    DropTarget window(QString::fromLocal8Bit(argv[1]));
    window.setWindowTitle(QStringLiteral("k738-drop-target"));
    window.resize(360, 200);
    window.show();
    return app.exec();
}
