#pragma once
// Identifiers shared by the stub's resource script and its code.
#define IDI_SFX 1
#define IDD_MAIN 100
#define IDD_CONFIRM 101
#define IDC_FOLDER 1001
#define IDC_BROWSE 1002
#define IDC_STATUS 1003
#define IDC_PROGRESS 1004
#define IDC_QUESTION 1005
#define IDC_YESALL 1006
#define IDC_NOALL 1007
