#pragma once

#include <QMainWindow>

class TformMenuPrincipal : public QMainWindow {
    Q_OBJECT
public:
    explicit TformMenuPrincipal(QWidget *parent = nullptr);
};
