#pragma once
// Where the desk's small windows open on the screen.
class QWidget;

// Bottom-right corner of the screen, leaving 375 twips for the task bar.
void SetFormPosBR(QWidget *w);
// Centre of the screen (same task-bar allowance).
void SetFormCenter(QWidget *w);
