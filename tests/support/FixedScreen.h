#pragma once

#include "engine/Views.h"

// A screen of a given size in twips, for tests that place windows on it.
class FixedScreen final : public ScreenInfo
{
public:
    FixedScreen(double widthTwips, double heightTwips) : m_width(widthTwips), m_height(heightTwips) {}
    double widthTwips() const override { return m_width; }
    double heightTwips() const override { return m_height; }
    void setSize(double widthTwips, double heightTwips)
    {
        m_width = widthTwips;
        m_height = heightTwips;
    }

private:
    double m_width;
    double m_height;
};
