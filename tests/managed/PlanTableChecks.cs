// Checks of the table of plans by name that objects of one type share: each
// method returns "" when all its cases hold, else one line per failed case.
using System;
using System.Runtime.InteropServices;
using System.Text;
using DotNetFrameworkInvokerNS;

namespace ManagedTests
{
    public static class PlanTableChecks
    {
        // Names kept are found by the host's text as it stands, through the
        // table's growth; a name kept again finds its new plan; past the
        // table's bound it starts empty; a name differing in one character,
        // in its case or by a character more is another name.
        public static string FoundByHostText()
        {
            StringBuilder failures = new StringBuilder();
            PlansByName<string> plans = new PlansByName<string>();
            const int kept = 500;  // under the bound, past several growths
            for (int i = 0; i < kept; i++) plans.Keep("Name" + i, "plan" + i);
            plans.Keep("Name7", "again7");
            for (int i = 0; i < kept; i++)
            {
                string want = i == 7 ? "again7" : "plan" + i;
                string got = FindByHost(plans, "Name" + i);
                if (got != want) failures.AppendLine("Name" + i + ": " + (got ?? "nothing") + ", not " + want);
            }
            foreach (string other in new[] { "name7", "Name7x", "Name", "", "Nam7" })
            {
                string got = FindByHost(plans, other);
                if (got != null) failures.AppendLine("'" + other + "' found " + got);
            }
            if (FindNull(plans) != null) failures.AppendLine("a null host text found a plan");
            plans.Keep("", "empty");
            if (FindNull(plans) != "empty") failures.AppendLine("a null host text is not the empty name");

            // Past the bound (512 names) the table is emptied and starts over.
            for (int i = kept; i < 520; i++) plans.Keep("Name" + i, "plan" + i);
            int left = 0;
            for (int i = 0; i < 520; i++)
                if (FindByHost(plans, "Name" + i) != null) left++;
            if (left == 0 || left >= 520) failures.AppendLine(left + " of 520 names found after the bound");
            if (FindByHost(plans, "Name519") != "plan519") failures.AppendLine("the name kept last was lost");
            return failures.ToString();
        }

        private static string FindByHost(PlansByName<string> plans, string name)
        {
            IntPtr text = Marshal.StringToHGlobalUni(name);
            try
            {
                string kept;
                string plan = plans.Find(text, out kept);
                if (plan != null && kept != name) return "the name '" + kept + "'";
                return plan;
            }
            finally
            {
                Marshal.FreeHGlobal(text);
            }
        }

        private static string FindNull(PlansByName<string> plans)
        {
            string kept;
            return plans.Find(IntPtr.Zero, out kept);
        }
    }
}
