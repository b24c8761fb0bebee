// Draws the window's pictures: the background, the maker's logo, one picture
// per phone family and the hand cursor. Run at build time (offscreen), so the
// repository keeps this program instead of the bitmaps.
//
//   draw_pictures OUTPUT-DIRECTORY
//
// Writes background.bmp (440 x 284), background_r05.bmp (440 x 284, R05's
// only picture), logo.bmp (90 x 30), model_r10.bmp,
// model_r11.bmp, model_r12.bmp (220 x 120 each), all 24-bit bottom-up BMP,
// and the hand cursor twice (32 x 32, hot spot at the finger tip, 9, 1): hand.png
// with alpha for Linux, hand.cur (32-bit colour with its mask) for Windows.
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const QColor kButtonBlue(34, 49, 116);
const QColor kDeepBlue(22, 33, 84);
const QColor kBrightBlue(64, 110, 196);
const QColor kSky(236, 242, 250);
const QColor kLightBlue(51, 152, 203);  // R05's buttons

// A 24-bit bottom-up BMP with a 40-byte information header and its image size filled in.
bool writeBmp24(const QImage& picture, const QString& path) {
  const QImage image = picture.convertToFormat(QImage::Format_RGB888);
  const int width = image.width();
  const int height = image.height();
  const int stride = (width * 3 + 3) / 4 * 4;
  const uint32_t imageSize = static_cast<uint32_t>(stride * height);
  std::vector<uint8_t> file(14 + 40 + imageSize, 0);
  auto put16 = [&](size_t at, uint16_t v) { file[at] = v & 0xFF; file[at + 1] = v >> 8; };
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = (v >> (8 * i)) & 0xFF;
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<uint32_t>(file.size()));
  put32(10, 14 + 40);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  put16(26, 1);
  put16(28, 24);
  put32(34, imageSize);
  put32(38, 2835);  // 72 dpi
  put32(42, 2835);
  for (int y = 0; y < height; ++y) {
    const uchar* row = image.constScanLine(height - 1 - y);
    uint8_t* out = file.data() + 54 + static_cast<size_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      out[3 * x] = row[3 * x + 2];
      out[3 * x + 1] = row[3 * x + 1];
      out[3 * x + 2] = row[3 * x];
    }
  }
  QFile out(path);
  if (!out.open(QIODevice::WriteOnly)) return false;
  return out.write(reinterpret_cast<const char*>(file.data()), static_cast<qint64>(file.size())) ==
         static_cast<qint64>(file.size());
}

QFont wordmarkFont(int pixelSize, int weight = QFont::Black) {
  QFont font("DejaVu Sans");
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  font.setWeight(static_cast<QFont::Weight>(weight));
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

// ---------------------------------------------------------------------------
// Background: a deep blue panel on the left that sweeps into a pale sky on the
// right, where the title and the model picture sit.
QImage drawBackground() {
  QImage image(440, 284, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);

  QLinearGradient sky(0, 0, 0, 284);
  sky.setColorAt(0.0, kSky);
  sky.setColorAt(1.0, QColor(255, 255, 255));
  p.fillRect(image.rect(), sky);

  // The panel, its right edge a long soft curve.
  QPainterPath panel;
  panel.moveTo(0, 0);
  panel.lineTo(196, 0);
  panel.cubicTo(236, 90, 150, 190, 214, 284);
  panel.lineTo(0, 284);
  panel.closeSubpath();
  QLinearGradient blue(0, 0, 200, 284);
  blue.setColorAt(0.0, kBrightBlue);
  blue.setColorAt(0.55, kButtonBlue);
  blue.setColorAt(1.0, kDeepBlue);
  p.fillPath(panel, blue);

  // A light edge along the curve and a second, fainter one inside it.
  QPainterPath edge;
  edge.moveTo(196, 0);
  edge.cubicTo(236, 90, 150, 190, 214, 284);
  p.setPen(QPen(QColor(255, 255, 255, 200), 2.0));
  p.drawPath(edge);
  QPainterPath inner;
  inner.moveTo(176, 0);
  inner.cubicTo(214, 96, 128, 186, 188, 284);
  p.setPen(QPen(QColor(255, 255, 255, 46), 10.0));
  p.drawPath(inner);

  // Soft light on the panel.
  p.setClipPath(panel);
  QRadialGradient glow(70, 70, 150);
  glow.setColorAt(0.0, QColor(255, 255, 255, 70));
  glow.setColorAt(1.0, QColor(255, 255, 255, 0));
  p.fillRect(image.rect(), glow);
  // Fine signal arcs, the product's motif.
  p.setPen(QPen(QColor(255, 255, 255, 36), 1.5));
  for (int r = 40; r <= 240; r += 22) p.drawEllipse(QPointF(-20, 300), r, r);
  p.setClipping(false);

  // The family's name on the panel.
  p.setPen(QColor(255, 255, 255));
  p.setFont(wordmarkFont(24));
  p.drawText(QRect(22, 156, 170, 34), Qt::AlignLeft | Qt::AlignVCenter, "R10 | R11");
  p.drawText(QRect(22, 186, 170, 34), Qt::AlignLeft | Qt::AlignVCenter, "R12 | R12X");
  p.setPen(QColor(200, 214, 240));
  p.setFont(wordmarkFont(13, QFont::Normal));
  p.drawText(QRect(24, 224, 170, 20), Qt::AlignLeft | Qt::AlignVCenter, "Software update");

  // A thin line under the title's place.
  QLinearGradient rule(236, 0, 420, 0);
  rule.setColorAt(0.0, QColor(34, 49, 116, 0));
  rule.setColorAt(0.5, QColor(34, 49, 116, 150));
  rule.setColorAt(1.0, QColor(34, 49, 116, 0));
  p.fillRect(QRectF(236, 196, 184, 1.5), rule);
  return image;
}

// ---------------------------------------------------------------------------
// R05's background, its only picture: a pale sky with the title's place kept
// light at the top left, light-blue waves rising from the bottom and signal
// arcs on the right. It ends in white at the bottom, where the view's white
// text area begins.
QImage drawR05Background() {
  QImage image(440, 284, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);

  QLinearGradient sky(0, 0, 0, 284);
  sky.setColorAt(0.0, QColor(226, 240, 250));
  sky.setColorAt(0.6, QColor(244, 249, 253));
  sky.setColorAt(1.0, QColor(255, 255, 255));
  p.fillRect(image.rect(), sky);

  // Signal arcs around a point beyond the right edge.
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 6; ++i) {
    const qreal r = 250 - 36 * i;
    QColor ring = kLightBlue;
    ring.setAlpha(18 + 8 * i);
    p.setBrush(ring);
    p.drawEllipse(QPointF(470, 40), r, r);
  }

  // Three waves across the lower half, the front one in the buttons' blue.
  const QColor waves[] = {QColor(51, 152, 203, 60), QColor(51, 152, 203, 110), kLightBlue};
  for (int i = 0; i < 3; ++i) {
    const qreal base = 200 + 18 * i;
    QPainterPath wave;
    wave.moveTo(0, base);
    wave.cubicTo(110, base - 46 + 10 * i, 230, base + 40 - 8 * i, 440, base - 28 + 6 * i);
    wave.lineTo(440, 284);
    wave.lineTo(0, 284);
    wave.closeSubpath();
    p.fillPath(wave, waves[i]);
  }
  // The front wave fades to white where the text area begins.
  QLinearGradient fade(0, 244, 0, 284);
  fade.setColorAt(0.0, QColor(255, 255, 255, 0));
  fade.setColorAt(1.0, QColor(255, 255, 255, 255));
  p.fillRect(QRectF(0, 244, 440, 40), fade);

  // A thin rule under the title's place and a line of text below it.
  QLinearGradient rule(14, 0, 206, 0);
  rule.setColorAt(0.0, QColor(51, 152, 203, 0));
  rule.setColorAt(0.5, QColor(51, 152, 203, 220));
  rule.setColorAt(1.0, QColor(51, 152, 203, 0));
  p.fillRect(QRectF(14, 54, 192, 2), rule);
  p.setPen(QColor(40, 100, 140));
  p.setFont(wordmarkFont(13, QFont::Normal));
  p.drawText(QRect(10, 60, 200, 20), Qt::AlignHCenter | Qt::AlignVCenter, "Software update");
  return image;
}

// ---------------------------------------------------------------------------
// Logo: the maker's name as a wordmark, with a small signal mark before it.
QImage drawLogo() {
  QImage image(90, 30, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);

  // Mark: a blue disc with two white arcs.
  QLinearGradient disc(2, 7, 16, 23);
  disc.setColorAt(0.0, kBrightBlue);
  disc.setColorAt(1.0, kButtonBlue);
  p.setPen(Qt::NoPen);
  p.setBrush(disc);
  p.drawEllipse(QRectF(2, 7, 16, 16));
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
  p.drawArc(QRectF(5, 10, 10, 10), 30 * 16, 120 * 16);
  p.drawArc(QRectF(7.5, 12.5, 5, 5), 30 * 16, 120 * 16);
  p.setBrush(Qt::white);
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(10, 17.3), 1.3, 1.3);

  // The name fills the room right of the mark, whatever the font's width.
  QFont font = wordmarkFont(13);
  const qreal room = 66;
  const qreal natural = QFontMetricsF(font).horizontalAdvance("QUORVEX");
  if (natural > room) font.setPixelSize(static_cast<int>(13 * room / natural));
  p.setFont(font);
  p.setPen(kButtonBlue);
  p.drawText(QRectF(22, 0, 68, 30), Qt::AlignLeft | Qt::AlignVCenter, "QUORVEX");
  return image;
}

// ---------------------------------------------------------------------------
// Model pictures: a phone drawn upright at the left, the family name at the
// right, on the pale sky of the background's corner.
struct PhoneStyle {
  QString name;
  QString line;     // small text under the name
  QColor body;      // main colour of the case
  QColor accent;    // keys and trim
  bool antenna;     // a stub antenna on top
  bool colourScreen;
  bool slider;      // a second phone behind, slid open (the R12 family)
};

QPainterPath roundedBody(const QRectF& r, qreal radius) {
  QPainterPath path;
  path.addRoundedRect(r, radius, radius);
  return path;
}

void drawPhone(QPainter& p, const QRectF& body, const PhoneStyle& style) {
  // Shadow.
  QRadialGradient shadow(body.center().x(), body.bottom() + 2, body.width() * 0.9);
  shadow.setColorAt(0.0, QColor(0, 0, 0, 60));
  shadow.setColorAt(1.0, QColor(0, 0, 0, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(shadow);
  p.drawEllipse(QRectF(body.left() - 6, body.bottom() - 4, body.width() + 12, 9));

  if (style.antenna) {
    QLinearGradient stub(body.right() - 14, 0, body.right() - 6, 0);
    stub.setColorAt(0.0, style.accent.darker(130));
    stub.setColorAt(1.0, style.accent.lighter(130));
    p.setBrush(stub);
    p.drawRoundedRect(QRectF(body.right() - 14, body.top() - 9, 8, 14), 3, 3);
  }

  // Case with a sheen from the left.
  QLinearGradient caseShade(body.left(), 0, body.right(), 0);
  caseShade.setColorAt(0.0, style.body.lighter(150));
  caseShade.setColorAt(0.45, style.body);
  caseShade.setColorAt(1.0, style.body.darker(150));
  p.setBrush(caseShade);
  p.setPen(QPen(style.body.darker(200), 1.0));
  p.drawPath(roundedBody(body, 8));

  // Speaker slot.
  p.setPen(Qt::NoPen);
  p.setBrush(style.body.darker(220));
  p.drawRoundedRect(QRectF(body.center().x() - 6, body.top() + 5, 12, 2.5), 1.2, 1.2);

  // Screen with a bezel.
  const QRectF bezel(body.left() + 5, body.top() + 11, body.width() - 10, body.height() * 0.36);
  p.setBrush(QColor(20, 24, 36));
  p.drawRoundedRect(bezel, 3, 3);
  const QRectF screen = bezel.adjusted(3, 3, -3, -3);
  QLinearGradient glass(screen.topLeft(), screen.bottomRight());
  if (style.colourScreen) {
    glass.setColorAt(0.0, QColor(120, 180, 255));
    glass.setColorAt(1.0, QColor(38, 70, 170));
  } else {
    glass.setColorAt(0.0, QColor(196, 214, 170));
    glass.setColorAt(1.0, QColor(142, 166, 120));
  }
  p.setBrush(glass);
  p.drawRect(screen);
  // Signal bars on the screen.
  p.setBrush(style.colourScreen ? QColor(255, 255, 255, 210) : QColor(40, 52, 34));
  for (int i = 0; i < 4; ++i) {
    const qreal h = 2 + 1.6 * i;
    p.drawRect(QRectF(screen.left() + 3 + 3 * i, screen.top() + 9 - h, 2, h));
  }
  // A glare line across the glass.
  QPainterPath glare;
  glare.moveTo(screen.left(), screen.bottom() - 4);
  glare.lineTo(screen.right() - 6, screen.top());
  glare.lineTo(screen.right(), screen.top());
  glare.lineTo(screen.left(), screen.bottom());
  glare.closeSubpath();
  p.fillPath(glare, QColor(255, 255, 255, 40));

  // Navigation key and the keypad.
  const qreal keysTop = bezel.bottom() + 5;
  p.setBrush(style.accent);
  p.drawRoundedRect(QRectF(body.center().x() - 8, keysTop, 16, 7), 3.5, 3.5);
  p.setBrush(QColor(86, 196, 110));
  p.drawRoundedRect(QRectF(body.left() + 4, keysTop + 1, 8, 5), 2, 2);
  p.setBrush(QColor(214, 74, 74));
  p.drawRoundedRect(QRectF(body.right() - 12, keysTop + 1, 8, 5), 2, 2);
  const qreal padTop = keysTop + 11;
  const qreal keyW = (body.width() - 14) / 3.0;
  const qreal keyH = (body.bottom() - 6 - padTop) / 4.0;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 3; ++col) {
      const QRectF key(body.left() + 5 + col * (keyW + 2), padTop + row * keyH, keyW, keyH - 2);
      QLinearGradient keyShade(key.topLeft(), key.bottomLeft());
      keyShade.setColorAt(0.0, style.accent.lighter(140));
      keyShade.setColorAt(1.0, style.accent);
      p.setBrush(keyShade);
      p.drawRoundedRect(key, 2, 2);
    }
  }
}

QImage drawModel(const PhoneStyle& style) {
  QImage image(220, 120, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // The background's sky at its top right corner, so the picture sits in it seamlessly.
  QLinearGradient sky(0, 0, 0, 284);
  sky.setColorAt(0.0, kSky);
  sky.setColorAt(1.0, QColor(255, 255, 255));
  p.fillRect(image.rect(), sky);
  QRadialGradient halo(62, 64, 70);
  halo.setColorAt(0.0, QColor(255, 255, 255, 255));
  halo.setColorAt(1.0, QColor(255, 255, 255, 0));
  p.fillRect(image.rect(), halo);

  if (style.slider) {
    // A second handset behind, slid open, in the family's darker finish.
    PhoneStyle back = style;
    back.antenna = false;
    back.body = style.body.darker(135);
    p.save();
    p.translate(78, 66);
    p.rotate(12);
    drawPhone(p, QRectF(-20, -50, 40, 96), back);
    p.restore();
  }
  drawPhone(p, QRectF(style.slider ? 30 : 42, 14, 40, 96), style);

  p.setPen(kButtonBlue);
  p.setFont(wordmarkFont(34));
  p.drawText(QRectF(112, 24, 108, 44), Qt::AlignLeft | Qt::AlignVCenter, style.name);
  p.setPen(QColor(90, 104, 140));
  p.setFont(wordmarkFont(11, QFont::Normal));
  p.drawText(QRectF(114, 66, 106, 18), Qt::AlignLeft | Qt::AlignVCenter, style.line);
  QLinearGradient rule(114, 0, 206, 0);
  rule.setColorAt(0.0, kBrightBlue);
  rule.setColorAt(1.0, QColor(64, 110, 196, 0));
  p.fillRect(QRectF(114, 88, 92, 2), rule);
  return image;
}

// ---------------------------------------------------------------------------
// Hand cursor: a white pointing hand with a dark outline.
QImage drawHand() {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath hand;
  // Index finger up, the other fingers folded into the palm, thumb at the left.
  hand.moveTo(7.5, 3);
  hand.cubicTo(7.5, 0.8, 11.5, 0.8, 11.5, 3);
  hand.lineTo(11.5, 12);
  hand.cubicTo(11.5, 10, 15.5, 10, 15.5, 12.5);
  hand.cubicTo(15.5, 10.5, 19.5, 10.5, 19.5, 13.5);
  hand.cubicTo(19.5, 11.5, 23.5, 11.5, 23.5, 14.5);
  hand.lineTo(23.5, 21);
  hand.cubicTo(23.5, 25, 21.5, 27, 20.5, 29);
  hand.lineTo(10.5, 29);
  hand.cubicTo(8.5, 26, 5, 22.5, 3, 19);
  hand.cubicTo(1.8, 17, 4.5, 14.8, 6.5, 16.8);
  hand.lineTo(7.5, 18);
  hand.closeSubpath();
  p.setPen(QPen(Qt::black, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::white);
  p.drawPath(hand);
  p.setPen(QPen(QColor(0, 0, 0, 150), 1.0, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(11.5, 12.5), QPointF(11.5, 17));
  p.drawLine(QPointF(15.5, 13), QPointF(15.5, 17));
  p.drawLine(QPointF(19.5, 14), QPointF(19.5, 17));
  p.setPen(QPen(kButtonBlue, 2.2, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(QPointF(11.2, 29), QPointF(19.8, 29));
  return image;
}

// A cursor file with one 32 x 32 image: 32-bit colour with alpha, bottom-up,
// and the 1-bit mask Windows wants beside it (set where fully transparent).
bool writeCursor(const QImage& picture, int hotX, int hotY, const QString& path) {
  const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
  const int size = 32;
  if (image.width() != size || image.height() != size) return false;
  const uint32_t maskStride = 4;  // 32 bits, padded to four bytes
  const uint32_t imageBytes = 40 + size * size * 4 + maskStride * size;
  std::vector<unsigned char> out;
  auto put16 = [&out](uint32_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
  };
  auto put32 = [&put16](uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  put16(0);  // reserved
  put16(2);  // a cursor
  put16(1);  // one image
  out.push_back(size);
  out.push_back(size);
  out.push_back(0);  // no colour count
  out.push_back(0);
  put16(static_cast<uint32_t>(hotX));
  put16(static_cast<uint32_t>(hotY));
  put32(imageBytes);
  put32(6 + 16);  // the image follows the directory
  put32(40);
  put32(size);
  put32(size * 2);  // colour and mask together
  put16(1);
  put16(32);
  for (int i = 0; i < 6; ++i) put32(0);
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      const QRgb pixel = image.pixel(x, y);
      out.push_back(static_cast<unsigned char>(qBlue(pixel)));
      out.push_back(static_cast<unsigned char>(qGreen(pixel)));
      out.push_back(static_cast<unsigned char>(qRed(pixel)));
      out.push_back(static_cast<unsigned char>(qAlpha(pixel)));
    }
  }
  for (int y = size - 1; y >= 0; --y) {
    uint32_t bits = 0;
    for (int x = 0; x < size; ++x) {
      if (qAlpha(image.pixel(x, y)) == 0) bits |= 0x80000000u >> x;
    }
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(bits >> shift));
  }
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  return file.write(reinterpret_cast<const char*>(out.data()), static_cast<qint64>(out.size())) ==
         static_cast<qint64>(out.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_pictures OUTPUT-DIRECTORY\n");
    return 2;
  }
  // Text needs a font database, which needs an application; no display is used.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString dir = QString::fromLocal8Bit(argv[1]);

  const PhoneStyle r10{"R10", "Classic", QColor(70, 78, 96), QColor(150, 158, 176), true, false, false};
  const PhoneStyle r11{"R11", "Colour", QColor(40, 92, 170), QColor(170, 186, 214), false, true, false};
  const PhoneStyle r12{"R12", "R12 / R12X", QColor(150, 156, 168), QColor(84, 92, 110), false, true, true};

  bool ok = writeBmp24(drawBackground(), dir + "/background.bmp");
  ok = writeBmp24(drawR05Background(), dir + "/background_r05.bmp") && ok;
  ok = writeBmp24(drawLogo(), dir + "/logo.bmp") && ok;
  ok = writeBmp24(drawModel(r10), dir + "/model_r10.bmp") && ok;
  ok = writeBmp24(drawModel(r11), dir + "/model_r11.bmp") && ok;
  ok = writeBmp24(drawModel(r12), dir + "/model_r12.bmp") && ok;
  const QImage hand = drawHand();
  ok = hand.save(dir + "/hand.png") && ok;
  ok = writeCursor(hand, 9, 1, dir + "/hand.cur") && ok;
  if (!ok) {
    std::fprintf(stderr, "draw_pictures: cannot write the pictures to %s\n", argv[1]);
    return 1;
  }
  return 0;
}
