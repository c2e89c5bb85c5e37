/* A client in C: opens node 0, reads system information and positions,
 * writes and reads back a parameter, a macro variable and a PMC range,
 * creates, lists and deletes a program, and reads a tool, a tool-life group
 * and a punch tool. It uses only the installed headers
 * and the shared library, as any application does; run it while ctrlsim
 * serves the link (any model). Exits 0 when every step did what it should. */
#include <stdio.h>
#include <string.h>

#include "nclink_cnc.h"
#include "nclink_macros.h"
#include "nclink_pmc.h"
#include "nclink_programs.h"
#include "nclink_punch.h"
#include "nclink_settings.h"
#include "nclink_state.h"
#include "nclink_toollife.h"
#include "nclink_tools.h"

static int failures = 0;

/* Prints one step; a step that did not give 0 counts as a failure. */
static int step(const char* what, int16_t result) {
    printf("%-44s %s (result %d)\n", what, result == 0 ? "ok" : "FAILED", result);
    if (result != 0) ++failures;
    return result == 0;
}

static void check(const char* what, int holds) {
    printf("%-44s %s\n", what, holds ? "ok" : "FAILED");
    if (!holds) ++failures;
}

int main(void) {
    uint16_t h = 0;
    int16_t r = cnc_allclibhndl2(0, &h);
    if (r != 0) {
        printf("Opening node 0 failed (result %d): is ctrlsim running?\n", r);
        return 1;
    }

    /* System information: the axis count of path 1, as two digits. */
    SystemInfoRecord info;
    memset(&info, 0, sizeof info);
    int axes = 0;
    if (step("system information", cnc_sysinfo(h, &info))) {
        axes = (info.cAxes[0] - '0') * 10 + (info.cAxes[1] - '0');
        printf("  type %.2s, %d axes on path 1\n", info.cTypeCode, axes);
    }

    /* Absolute positions of every axis of path 1. */
    AxisPositionRecord pos;
    memset(&pos, 0, sizeof pos);
    if (axes > 0 && axes <= NCL_MAX_AXES &&
        step("absolute positions", cnc_absolute2(h, -1, (int16_t)(4 + 4 * axes), &pos))) {
        printf("  first axis at %d\n", (int)pos.iData[0]);
    }

    /* A word parameter (7200) written and read back. */
    ParamDataRecord param;
    memset(&param, 0, sizeof param);
    param.wNumber = 7200;
    param.wAxis = 0;
    param.u.wValues[0] = 321;
    if (step("parameter 7200 written", cnc_wrparam(h, 4 + 2, &param))) {
        ParamDataRecord back;
        memset(&back, 0, sizeof back);
        if (step("parameter 7200 read", cnc_rdparam(h, 7200, 0, 4 + 2, &back))) {
            check("parameter 7200 reads what was written", back.u.wValues[0] == 321);
        }
    }

    /* Common macro variable #100: 12.345. */
    if (step("macro variable #100 written", cnc_wrmacro(h, 100, 10, 12345, 3))) {
        MacroValueRecord mv;
        memset(&mv, 0, sizeof mv);
        if (step("macro variable #100 read", cnc_rdmacro(h, 100, 10, &mv))) {
            /* The controller gives back as many decimal places as it keeps. */
            int32_t value = mv.iValue;
            int decimals = mv.wDecimals;
            while (decimals > 3 && value % 10 == 0) {
                value /= 10;
                --decimals;
            }
            printf("  #100 = %d with %d decimal places\n", (int)mv.iValue, (int)mv.wDecimals);
            check("#100 reads 12.345", value == 12345 && decimals == 3);
        }
    }

    /* PMC internal relays R30 to R33. */
    PmcRangeRecord out;
    memset(&out, 0, sizeof out);
    out.wAreaCode = 5; /* R */
    out.wDataType = 0; /* bytes */
    out.wFirstByte = 30;
    out.wLastByte = 33;
    for (int i = 0; i < 4; ++i) out.u.cData[i] = (uint8_t)(0x11 * (i + 1));
    if (step("PMC R30-R33 written", pmc_wrpmcrng(h, 8 + 4, &out))) {
        PmcRangeRecord in;
        memset(&in, 0, sizeof in);
        if (step("PMC R30-R33 read", pmc_rdpmcrng(h, 5, 0, 30, 33, 8 + 4, &in))) {
            check("R30-R33 read what was written", memcmp(in.u.cData, out.u.cData, 4) == 0);
        }
    }

    /* A program created in the user folder of path 1, listed, deleted. */
    const char* folder = "//CNC_MEM/USER/PATH1/";
    const char* program = "//CNC_MEM/USER/PATH1/EXAMPLE";
    if (step("program EXAMPLE created", cnc_pdf_add(h, program))) {
        CncFolderDirRequest req;
        memset(&req, 0, sizeof req);
        strcpy(req.szPath, folder);
        CncFolderEntry entries[16];
        memset(entries, 0, sizeof entries);
        int16_t count = 16;
        if (step("folder listed", cnc_rdpdf_alldir(h, &count, &req, entries))) {
            int found = 0;
            for (int i = 0; i < count; ++i) {
                printf("  %s\n", entries[i].szName);
                if (strcmp(entries[i].szName, "EXAMPLE") == 0) found = 1;
            }
            check("EXAMPLE is listed", found);
        }
        step("program EXAMPLE deleted", cnc_pdf_del(h, program));
    }

    /* The tool families: tool 1 of the tool management store, the tools of
     * tool-life group 1 and punch tool 1. */
    ToolRecord tool;
    memset(&tool, 0, sizeof tool);
    int16_t tools = 1;
    if (step("tool 1 read", cnc_rdtool(h, 1, &tools, &tool))) {
        check("one tool read", tools == 1);
    }
    ToolLifeGroupValueRecord group;
    memset(&group, 0, sizeof group);
    if (step("tool-life group 1 read", cnc_rdntool(h, 1, &group))) {
        printf("  group %d holds %d tools\n", (int)group.sGroup, (int)group.iValue);
        check("group 1 holds tools", group.iValue > 0);
    }
    PunchToolRecord punch;
    memset(&punch, 0, sizeof punch);
    int16_t punches = 1;
    if (step("punch tool 1 read", cnc_rdtooldata(h, 1, &punches, &punch))) {
        check("one punch tool read", punches == 1);
    }

    step("handle freed", cnc_freelibhndl(h));
    printf("%s\n", failures == 0 ? "every step passed" : "some steps failed");
    return failures == 0 ? 0 : 1;
}
