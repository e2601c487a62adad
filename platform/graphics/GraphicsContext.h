#pragma once
// A drawing context over Cairo, shaped like the platform's: a graphics state stack (transform,
// colours, line style, clip, alpha, shadow), paths filled and stroked, linear gradients, images
// drawn upright (stretchable ones keep their caps) and text laid out exactly as TextMeasurer
// measures it.
//
// User space is in points with the origin at the top-left, y downwards. A context made for a
// scale-2 bitmap starts with its transform scaled by 2. Shadows: offsets and blur are in points
// of that base space and are not affected by later transforms; a positive height moves the
// shadow down. Blur is a Gaussian-like blur of about blur/2 points standard deviation.
//
// Contexts are not thread-safe; use one from one thread at a time. current() is the context
// the view layer's custom drawing uses, per thread.

#include <memory>
#include <string_view>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/ContentMode.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/LineBreakMode.h"

typedef struct _cairo cairo_t;

namespace platform::graphics {

class Font;
class Image;

enum class LineCap { Butt, Round, Square };

// Part of a text drawn in its own colour: `length` bytes from byte `start`.
struct TextColorRun {
    std::size_t start = 0;
    std::size_t length = 0;
    Color color;
};
enum class LineJoin { Miter, Round, Bevel };
enum class InterpolationQuality { Default, None, Low, Medium, High };

class GraphicsContext {
  public:
    // Draws through `cr` (a reference is taken). `baseScale` is the device pixels per point the
    // caller already set in cr's transform; shadows are measured in it.
    explicit GraphicsContext(cairo_t* cr, double baseScale = 1.0);
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    // Graphics state.
    void saveState();
    void restoreState();
    void translate(double dx, double dy);
    void scale(double sx, double sy);
    void rotate(double radians);  // positive turns clockwise on screen
    void concat(const AffineTransform& transform);
    // The current transform from user space to the base space (points).
    AffineTransform transform() const;

    void setFillColor(const Color& color);
    void setStrokeColor(const Color& color);
    void setLineWidth(double width);
    void setLineCap(LineCap cap);
    void setLineJoin(LineJoin join);
    // Alternating on/off lengths; an empty list draws solid lines.
    void setLineDash(double phase, const std::vector<double>& lengths);
    void setAlpha(double alpha);
    void setShadow(Size offset, double blur, const Color& color);
    void clearShadow();
    void setInterpolationQuality(InterpolationQuality quality);

    // Paths (in user space at the time each element is added).
    void beginPath();
    void moveTo(double x, double y);
    void addLineTo(double x, double y);
    void addCurveTo(double cx1, double cy1, double cx2, double cy2, double x, double y);
    // Angles in radians from the x axis, turning clockwise on screen when `clockwise`.
    void addArc(double cx, double cy, double radius, double startAngle, double endAngle,
                bool clockwise);
    void addRect(const Rect& rect);
    void addEllipseInRect(const Rect& rect);
    void addRoundedRect(const Rect& rect, double cornerRadius);
    void closePath();
    bool isPathEmpty() const;

    // Painting; fillPath, strokePath and clip consume the current path.
    void fillPath(bool evenOdd = false);
    void strokePath();
    void fillRect(const Rect& rect);
    void strokeRect(const Rect& rect);
    void fillEllipseInRect(const Rect& rect);
    void strokeLine(Point from, Point to);
    // Makes the rectangle transparent (ignores alpha and shadow).
    void clearRect(const Rect& rect);

    void clipToRect(const Rect& rect);
    void clip(bool evenOdd = false);
    // Bounding box of the clip in user space.
    Rect clipBoundingBox() const;

    // Fills the clip with a gradient along start -> end. Colours sit at `locations` (0 to 1;
    // evenly spread when empty). Beyond the ends the gradient stops (transparent), or with
    // `extend` continues in the end colours.
    void drawLinearGradient(const std::vector<Color>& colors, const std::vector<double>& locations,
                            Point start, Point end, bool extend = false);

    // The image upright in the rectangle; a stretchable image keeps its cap insets at their
    // size and stretches the rest.
    void drawImage(const Image& image, const Rect& rect);
    // The image placed in `bounds` by the content mode (not clipped to the bounds).
    void drawImage(const Image& image, const Rect& bounds, ContentMode mode);
    void drawImageAtPoint(const Image& image, Point origin);

    // Text in the fill colour, laid out within the rectangle from its top. Returns the size
    // the text takes (as TextMeasurer measures it).
    Size drawText(std::string_view text, const Rect& rect, const Font& font,
                  LineBreakMode mode = LineBreakMode::WordWrap,
                  TextAlignment alignment = TextAlignment::Left);
    // The same, with runs of the text in other colours than the fill colour. Runs are byte
    // ranges of the UTF-8 text; where runs overlap, the first one listed wins.
    Size drawText(std::string_view text, const Rect& rect, const Font& font, LineBreakMode mode,
                  TextAlignment alignment, const std::vector<TextColorRun>& colorRuns);
    Size drawTextAtPoint(std::string_view text, Point origin, const Font& font);
    // Lines [first, end) of a text wrapped at words in a box `width` wide, line i with its top
    // at origin.y + i line heights (how WrappedText draws its blocks).
    void drawWrappedLines(std::string_view text, const Font& font, double width,
                          TextAlignment alignment, Point origin, int first, int end);

    cairo_t* cairoContext() const;

    // The per-thread stack of contexts custom drawing goes to.
    static GraphicsContext* current();
    static void pushCurrent(GraphicsContext* context);
    static void popCurrent();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::graphics
