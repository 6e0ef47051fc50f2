// The preview window: zoom, page through, print, save as PDF, open another template, find text, help, close.
#pragma once
#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;

namespace report {

class Report;
class Document;

class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    explicit PreviewWindow(Report &report, QWidget *parent = nullptr);
    ~PreviewWindow() override;

    int currentPage() const { return page_; }   // from 0
    int pageCount() const;
    double zoom() const { return zoom_; }        // 1.0 = actual size
    void setPage(int page);
    void setZoom(double zoom);
    // Finds text from the page after the current one's match onwards; true when found (the page is shown).
    bool find(const QString &text);
    // Rebuilds the pages (after the data or the template changed).
    void rebuild();

private:
    void updateView();
    void zoomChosen(int index);
    void printClick();
    void pdfClick();
    void openClick();
    void findClick();
    void helpClick();

    Report &report_;
    std::unique_ptr<Document> doc_;
    int page_ = 0;
    double zoom_ = 1.0;
    int findPage_ = -1;
    QString findText_;

    QComboBox *ZoomBox;
    QPushButton *FirstButton, *PrevButton, *NextButton, *LastButton;
    QSpinBox *PageEdit;
    QLabel *PageLabel;
    QPushButton *PrintButton, *PdfButton, *OpenButton, *FindButton, *HelpButton, *CloseButton;
    QLineEdit *FindEdit;
    QScrollArea *PageView;
    QLabel *PageImage;
};

} // namespace report
