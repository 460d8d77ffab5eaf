#pragma once
#include <memory>
#include <string>

#include "Engine/UI/Font.h"
#include "Engine/UI/Graphic.h"
#include "Engine/UI/TextGenerator.h"

namespace Engine {

// A label: UTF-8 text in a font, size and colour, aligned in its rectangle at one of nine
// anchors, wrapped at the rectangle's width, optionally shrunk or grown to fit (best fit).
// Without a font set it uses the game's interface font.
class Text : public Graphic {
public:
    const std::string& text() const { return text_; }
    void setText(std::string t);
    const std::shared_ptr<Font>& font() const;
    void setFont(std::shared_ptr<Font> f);
    int fontSize() const { return fontSize_; }
    void setFontSize(int s);
    float lineSpacing() const { return lineSpacing_; }
    void setLineSpacing(float s);
    TextAnchor alignment() const { return alignment_; }
    void setAlignment(TextAnchor a);
    HorizontalWrapMode horizontalOverflow() const { return horizontalOverflow_; }
    void setHorizontalOverflow(HorizontalWrapMode m);
    VerticalWrapMode verticalOverflow() const { return verticalOverflow_; }
    void setVerticalOverflow(VerticalWrapMode m);
    bool resizeTextForBestFit() const { return bestFit_; }
    void setResizeTextForBestFit(bool b);
    int resizeTextMinSize() const { return bestFitMin_; }
    void setResizeTextMinSize(int s);
    int resizeTextMaxSize() const { return bestFitMax_; }
    void setResizeTextMaxSize(int s);

    // Width of the text on one line per "\n" (no wrapping), in canvas units.
    float preferredWidth() const;
    // Height of the text wrapped at the rectangle's current width, in canvas units.
    float preferredHeight() const;
    // The size drawn last (differs from fontSize under best fit).
    int cachedFontSize() const { return usedFontSize_; }
    // Lines drawn last.
    int lineCount() const { return lineCount_; }

    TextGenerationSettings GetGenerationSettings() const;

    std::shared_ptr<Texture> mainTexture() const override;
    bool usesAlphaTexture() const override { return true; }

protected:
    void OnPopulateMesh(std::vector<UIVertex>& out, float pixelScale) override;
    bool MeshOutdated(float pixelScale) const override;

private:
    std::string text_;
    mutable std::shared_ptr<Font> font_;
    int fontSize_ = 14;
    float lineSpacing_ = 1.0f;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow_ = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow_ = VerticalWrapMode::Truncate;
    bool bestFit_ = false;
    int bestFitMin_ = 10;
    int bestFitMax_ = 40;

    uint64_t meshGeneration_ = 0;
    float meshPixelScale_ = 0;
    int usedFontSize_ = 0;
    int lineCount_ = 0;
};

}  // namespace Engine
