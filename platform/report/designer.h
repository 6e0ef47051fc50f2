// The designer: add, select, move, resize and edit objects and bands, fonts and alignment, insert the fields and
// variables the window bound, preview, and save the template file.
#pragma once
#include "platform/report/template.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTreeWidget;
class QTreeWidgetItem;

namespace report {

class Report;
class DesignCanvas;

class Designer : public QDialog {
    Q_OBJECT
public:
    explicit Designer(Report &report, QWidget *parent = nullptr);
    ~Designer() override;

    // The template being edited.
    const Template &templ() const { return t_; }
    Template &templ() { return t_; }

    // Selection: a band, and an object inside it (-1: the band itself).
    void select(int band, int object);
    int selectedBand() const { return band_; }
    int selectedObject() const { return object_; }
    Object *currentObject();

    // Edits of the selection (millimetres); each marks the template as changed.
    void moveSelected(double dx, double dy);
    void resizeSelected(double width, double height);
    void addObject(ObjectKind kind);
    void deleteSelected();
    void addBand(BandType type);
    // Inserts an expression ("[var_bt]", "[frDBDataSet1."material_name"]") into the selected text, or as a new
    // text object of the selected band.
    void insertExpression(const QString &expr);

    // Writes the template to the report's file; false (with a message) when that fails.
    bool save();
    bool isModified() const { return modified_; }

    // Every edit can be taken back and done again.
    void undo();
    void redo();
    bool canUndo() const { return !undo_.isEmpty(); }
    bool canRedo() const { return !redo_.isEmpty(); }

    // Scale of the drawing (1.0: actual size).
    void setZoom(double zoom);
    double zoom() const;

    DesignCanvas *canvas() const { return canvas_; }
    // Canvas pixel of a point given in millimetres inside a band.
    QPoint canvasPoint(int band, const QPointF &mm) const;

    void changed();      // the canvas reports an edit
    void selectionShown(); // refreshes the property panel
    void dragFinished();   // a move or resize with the mouse ended: one step to undo

protected:
    void reject() override;

private:
    void buildFields();
    void propertyEdited();
    void pageEdited();
    void previewClick();
    void saveClick();
    void closeClick();
    bool confirmClose();
    void fieldActivated(QTreeWidgetItem *item);
    void setAlign(HAlign a);
    void recordState();
    void stateRestored();
    void zoomChosen(int index);
    void zoomIn();
    void zoomOut();

    Report &report_;
    Template t_;
    int band_ = -1, object_ = -1;
    bool modified_ = false;
    bool updating_ = false;
    Template recorded_;          // the template as of the last step that can be undone
    Template saved_;             // as the file holds it
    QList<Template> undo_, redo_;

    DesignCanvas *canvas_;
    QScrollArea *CanvasView;
    QPushButton *AddTextButton, *AddLineButton, *AddRectButton, *AddImageButton, *AddBarcodeButton;
    QPushButton *DeleteButton, *AddBandButton, *PreviewButton, *SaveButton, *CloseButton;
    QPushButton *UndoButton, *RedoButton;
    QComboBox *ZoomBox;
    QScrollArea *PropertyView;
    QPushButton *BoldButton, *AlignLeftButton, *AlignCenterButton, *AlignRightButton;
    QComboBox *BandTypeBox;
    QFontComboBox *FontBox;
    QDoubleSpinBox *FontSizeBox;
    QDoubleSpinBox *XEdit, *YEdit, *WidthEdit, *HeightEdit;
    QPlainTextEdit *TextEdit;
    QCheckBox *FrameBox, *WrapBox, *ShrinkBox, *ShowTextBox, *PrintBox;
    QLineEdit *FormatEdit, *FileEdit;
    QComboBox *BarcodeTypeBox;
    QDoubleSpinBox *BandHeightEdit;
    QComboBox *BandDatasetBox;
    QDoubleSpinBox *PaperWidthEdit, *PaperHeightEdit, *MarginLeftEdit, *MarginTopEdit;
    QTreeWidget *FieldList;
    QLabel *StatusLabel;
};

// The drawing surface of the designer.
class DesignCanvas : public QWidget {
    Q_OBJECT
public:
    DesignCanvas(Designer *designer, QString templateDir);
    double pixelsPerMm() const { return ppm_; }
    // Top of a band's drawing area, in canvas pixels.
    int bandTop(int band) const;
    QPoint toCanvas(int band, const QPointF &mm) const;
    void relayout();
    void setZoom(double zoom);
    double zoom() const { return zoom_; }
    bool dragging() const { return drag_ != Drag::None; }

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    enum class Drag { None, Move, Resize, BandHeight };
    QRectF objectRect(int band, const Object &o) const; // canvas pixels
    int bandAt(int y, bool *onBottomEdge) const;

    Designer *designer_;
    QString dir_;
    double zoom_ = 1.0;
    double ppm_ = 96.0 / 25.4;
    Drag drag_ = Drag::None;
    QPoint pressPos_;
    QRectF startRect_; // mm: x, y, width, height of the object when the drag began
    double startBandHeight_ = 0;
};

} // namespace report
