#pragma once
// Switch, checkbox and radio: checkable controls whose mark moves or fades over 140 ms when the
// state changes. Clicking, Space or Enter toggles (a radio only turns on).

#include "ui/Control.h"

class QVariantAnimation;

namespace quillmar::ui {

class Checkable : public Control {
    Q_OBJECT
public:
    explicit Checkable(QWidget *parent = nullptr);
    bool isChecked() const { return m_checked; }
    void setChecked(bool checked);
    // The mark's position now: 0 off .. 1 on, animated.
    double progress() const { return m_progress; }

signals:
    void toggled(bool checked);

protected:
    void activate() override;
    virtual bool canUncheckByUser() const { return true; }

private:
    bool m_checked = false;
    double m_progress = 0;
    QVariantAnimation *m_motion;
};

class Switch : public Checkable {
    Q_OBJECT
public:
    explicit Switch(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {52, 32}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

class Checkbox : public Checkable {
    Q_OBJECT
public:
    explicit Checkbox(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

class Radio : public Checkable {
    Q_OBJECT
public:
    explicit Radio(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool canUncheckByUser() const override { return false; }
};

} // namespace quillmar::ui
